# lumoconv gallery: bad invocations and inputs.
file(WRITE ${WORK_DIR}/gallery_file "a file where the folder should be\n")
list(APPEND cases
  "gallery|expected PHOTO.png OUTDIR"
  "gallery ${DATA}/tiny_rgb.png|expected PHOTO.png OUTDIR"
  "gallery ${DATA}/tiny_rgb.png ${WORK_DIR}/g --hue|--hue needs a value"
  "gallery ${DATA}/tiny_rgb.png ${WORK_DIR}/g --hue red|bad hue 'red'"
  "gallery ${DATA}/tiny_rgb.png ${WORK_DIR}/g --fast|unknown option '--fast'"
  "gallery ${WORK_DIR}/missing.png ${WORK_DIR}/g|missing.png: cannot open"
  "gallery ${WORK_DIR}/not_a_png.png ${WORK_DIR}/g|not_a_png.png: not a PNG"
  "gallery ${DATA}/tiny_rgb.png ${WORK_DIR}/gallery_file|gallery_file: exists and is not a folder"
)
