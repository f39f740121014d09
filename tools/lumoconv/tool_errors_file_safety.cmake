# Outputs that would replace an input, outputs named for another format,
# and streams without frames where the output needs one.
set(fs ${WORK_DIR}/file_safety)
file(MAKE_DIRECTORY ${fs})
file(COPY ${DATA}/tiny_rgb.png DESTINATION ${fs})
execute_process(COMMAND ${TOOL} scale 64x64 ${DATA}/tiny_rgba.png ${fs}/mask.png)
execute_process(COMMAND ${TOOL} convert ${fs}/mask.png ${fs}/clip.y4m)
file(WRITE ${fs}/full.y4m "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n")
file(WRITE ${fs}/header_only.y4m "YUV4MPEG2 W8 H8 F25:1 Ip A1:1 C420jpeg\n")
list(APPEND cases
  "denoise ${fs}/clip.y4m ${fs}/clip.y4m|clip.y4m: is the same file as the input"
  "denoise ${fs}/clip.y4m ${fs}/./clip.y4m|is the same file as the input"
  "resize 32x32 ${fs}/clip.y4m ${fs}/clip.y4m|is the same file as the input"
  "resize 32x32 ${fs}/mask.png ${fs}/mask.png|is the same file as the input"
  "scale 32x32 ${fs}/mask.png ${fs}/mask.png|is the same file as the input"
  "convert ${fs}/clip.y4m ${fs}/clip.y4m|is the same file as the input"
  "convert ${fs} ${fs}/|is the input folder"
  "effect pinch ${fs}/tiny_rgb.png ${fs}/tiny_rgb.png|is the same file as the input"
  "effect curve-multiply ${fs}/tiny_rgb.png ${fs}/mask.png --mask ${fs}/mask.png|mask.png: is the same file as the input"
  "overlay --overlay ${fs}/mask.png ${fs}/tiny_rgb.png ${fs}/mask.png|mask.png: is the same file as the input"
  "overlay --overlay ${fs}/mask.png ${fs}/clip.y4m ${fs}/clip.y4m|is the same file as the input"
  "effect curve-multiply - ${fs}/o.png --mask -|standard input (-) can be only one"
  "denoise ${fs}/clip.y4m ${fs}/o.png|o.png: denoise writes Y4M, so the output must end in .y4m"
  "effect pinch ${fs}/tiny_rgb.png ${fs}/o.jpg|o.jpg: effect writes PNG, so the output must end in .png"
  "scale 8x8 ${fs}/tiny_rgb.png ${fs}/o.y4m|o.y4m: scale writes PNG"
  "resize 8x8 ${fs}/tiny_rgb.png ${fs}/o.jpg|o.jpg: resize writes PNG"
  "convert ${fs}/tiny_rgb.png ${fs}/o.jpg|cannot convert"
  "convert ${fs}/clip.y4m ${fs}/o.jpg --format yuy2|cannot convert"
  "overlay --overlay ${fs}/mask.png ${fs}/tiny_rgb.png ${fs}/o.jpg|cannot write"
  "convert ${fs}/full.y4m ${fs}/o.png|full.y4m: no frames, nothing to write to"
  "convert ${fs}/header_only.y4m ${fs}/o.png|header_only.y4m: no frames, nothing to write"
)
