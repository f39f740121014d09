# Error cases of `lumoconv effect`.
list(APPEND cases
  "effect|expected NAME IN.png OUT.png"
  "effect curve-multiply ${DATA}/tiny_rgb.png|expected NAME IN.png OUT.png"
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
