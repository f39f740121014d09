# lumoconv resize: bad invocations, sizes beyond the resizers' limits, bad inputs.
file(WRITE ${WORK_DIR}/rs_text.y4m "plain text, no video here\n")
file(WRITE ${WORK_DIR}/rs_ok.y4m "YUV4MPEG2 W2 H2 F25:1 Ip A1:1 C420jpeg\nFRAME\n012345")
file(WRITE ${WORK_DIR}/rs_short.y4m "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg\nFRAME\n0123456789")
list(APPEND cases
  "resize|expected WIDTHxHEIGHT IN OUT"
  "resize 64x64 ${DATA}/tiny_rgb.png|expected WIDTHxHEIGHT IN OUT"
  "resize 12x ${DATA}/tiny_rgb.png ${WORK_DIR}/o.png|bad size '12x'"
  "resize 2x2 ${DATA}/tiny_rgb.png ${WORK_DIR}/o.png|below 4x4"
  "resize 64x64 ${WORK_DIR}/rs_missing.png ${WORK_DIR}/o.png|rs_missing.png: cannot open"
  "resize 64x64 ${WORK_DIR}/not_a_png.png ${WORK_DIR}/o.png|not_a_png.png: not a PNG"
  "resize 64x64 ${DATA}/tiny_rgb.png ${WORK_DIR}/o.y4m|o.y4m: resize writes PNG"
  "resize 64x64 ${WORK_DIR}/rs_ok.y4m ${WORK_DIR}/o.png|o.png: resize writes Y4M"
  "resize 64x64 ${WORK_DIR}/in.gif ${WORK_DIR}/o.gif|in.gif: expected a .png or .y4m file"
  "resize 63x64 ${WORK_DIR}/rs_ok.y4m ${WORK_DIR}/o.y4m|odd size 63x64"
  "resize 64x33 ${WORK_DIR}/rs_ok.y4m ${WORK_DIR}/o.y4m|odd size 64x33"
  "resize 2002x1500 ${WORK_DIR}/rs_ok.y4m ${WORK_DIR}/o.y4m|above 2000x1500"
  "resize 2000x1502 ${WORK_DIR}/rs_ok.y4m ${WORK_DIR}/o.y4m|above 2000x1500"
  "resize 64x64 ${WORK_DIR}/rs_text.y4m ${WORK_DIR}/o.y4m|rs_text.y4m: not a Y4M stream"
  "resize 64x64 ${WORK_DIR}/rs_short.y4m ${WORK_DIR}/o.y4m|truncated"
  "resize 64x64 ${WORK_DIR}/rs_ok.y4m ${WORK_DIR}/no/such/dir/o.y4m|o.y4m"
)

# Beyond 2000x1500: the per-plane scaler.
list(APPEND cases
  "resize 3844x2160 ${WORK_DIR}/rs_ok.y4m ${WORK_DIR}/o.y4m|needs multiples of 8"
  "resize 3840x2160 ${WORK_DIR}/rs_ok.y4m ${WORK_DIR}/o.y4m|too small for the per-plane scaler"
  "scale 12x ${DATA}/tiny_rgb.png ${WORK_DIR}/o.png|scale: bad size '12x'"
)
