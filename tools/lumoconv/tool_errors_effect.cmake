# Error cases of `lumoconv effect`.
list(APPEND cases
  "effect|expected NAME IN OUT"
  "effect curve-multiply ${DATA}/tiny_rgb.png|expected NAME IN OUT"
  "effect no-such-effect ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png|unknown effect 'no-such-effect'"
  "effect curve-multiply ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --mask a.png --mask b.png|curve-multiply takes 1 mask, got 2"
  "effect fisheye ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --mask a.png|fisheye takes no masks, got 1"
  "effect curve-multiply ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --mask|--mask needs a value"
  "effect curve-multiply ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --variant avx512|unknown variant 'avx512'"
  "effect curve-multiply ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --bogus|unknown option '--bogus'"
  "effect pinch ${WORK_DIR}/missing.png ${WORK_DIR}/out.png|missing.png: cannot open"
  "effect pinch ${WORK_DIR}/not_a_png.png ${WORK_DIR}/out.png|not_a_png.png: not a PNG"
  "effect curve-multiply ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --mask ${DATA}/tiny_rgba.png|tiny_rgba.png: mask below 64x64"
  "effect curve-multiply ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --mask ${DATA}/truncated.png|truncated.png: damaged PNG"
  "effect drag ${DATA}/tiny_rgb.png ${WORK_DIR}/no_such_dir/out.png|out.png"
)

# Y4M streams, --hue and the alpha option.
file(WRITE ${WORK_DIR}/fx_text.y4m "plain text, no video here\n")
file(WRITE ${WORK_DIR}/fx_short.y4m "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg\nFRAME\n0123456789")
file(WRITE ${WORK_DIR}/fx_2x2.y4m "YUV4MPEG2 W2 H2 F25:1 Ip A1:1 C420jpeg\nFRAME\n012345")
list(APPEND cases
  "effect pinch ${DATA}/tiny_rgb.png ${WORK_DIR}/fx.y4m|effect writes PNG"
  "effect pinch ${WORK_DIR}/fx_2x2.y4m ${WORK_DIR}/fx.png|effect writes Y4M"
  "effect pinch ${WORK_DIR}/in.gif ${WORK_DIR}/out.gif|in.gif: expected a .png or .y4m"
  "effect pinch ${WORK_DIR}/fx_missing.y4m ${WORK_DIR}/fx.y4m|fx_missing.y4m: cannot open"
  "effect pinch ${WORK_DIR}/fx_text.y4m ${WORK_DIR}/fx.y4m|fx_text.y4m: not a Y4M stream"
  "effect gray-sketch ${WORK_DIR}/fx_short.y4m ${WORK_DIR}/fx.y4m|truncated"
  "effect gray-sketch ${WORK_DIR}/fx_2x2.y4m ${WORK_DIR}/fx.y4m|below 4x4"
  "effect pinch ${WORK_DIR}/fx_2x2.y4m ${WORK_DIR}/no_such_dir/fx.y4m|fx.y4m: cannot create"
  "effect hue-colorize ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --hue|--hue needs a value"
  "effect hue-colorize ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --hue warm|bad hue 'warm'"
  "effect hue-colorize ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --hue 400|bad hue '400'"
  "effect tone-ramp ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --hue 30|--hue sets the colour of hue-colorize"
)
