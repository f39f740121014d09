# lumoconv convert: PNG -> Y4M.
list(APPEND cases
  "convert|expected IN.png OUT.y4m"
  "convert ${DATA}/tiny_rgb.png|expected IN.png OUT.y4m"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.avi|cannot convert"
  "convert ${WORK_DIR}/missing.png ${WORK_DIR}/out.y4m|missing.png: cannot open"
  "convert ${WORK_DIR}/not_a_png.png ${WORK_DIR}/out.y4m|not_a_png.png: not a PNG"
  "convert ${DATA}/truncated.png ${WORK_DIR}/out.y4m|truncated.png: damaged PNG"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.y4m --matrix bt999|bad matrix 'bt999'"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/no/such/dir/out.y4m|out.y4m: cannot create"
)

# --fps.
list(APPEND cases
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.y4m --fps|--fps needs a value"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.y4m --fps 0|bad frame rate '0'"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.y4m --fps 30/0|bad frame rate '30/0'"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.y4m --fps 29.97|bad frame rate '29.97'"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/frames/ --fps 25|--fps sets a Y4M output's frame rate"
)
