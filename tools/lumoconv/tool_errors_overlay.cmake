# lumoconv overlay: bad invocations and inputs.
list(APPEND cases
  "overlay ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png|at least one --overlay"
  "overlay --overlay|--overlay needs a value"
  "overlay --overlay a.png --period|--period needs a value"
  "overlay --overlay a.png --period 10ms in.png out.png|bad period '10ms'"
  "overlay --overlay a.png --period 99999999999 in.png out.png|bad period '99999999999'"
  "overlay --overlay a.png --fade 3 in.png out.png|unknown option '--fade'"
  "overlay --overlay a.png in.png|expected IN OUT"
  "overlay --overlay a.png in.png out.png extra.png|expected IN OUT"
  "overlay --overlay ${WORK_DIR}/missing.png in.png out.png|missing.png: cannot open"
  "overlay --overlay ${WORK_DIR}/not_a_png.png in.png out.png|not_a_png.png: not a PNG"
  "overlay --overlay ${DATA}/truncated.png in.png out.png|truncated.png: damaged PNG"
  "overlay --overlay ${DATA}/tiny_rgba.png in.png out.png|tiny_rgba.png: overlay smaller than 16x16"
)

# Overlays of two sizes, made with the tool itself from the bundled RGBA image.
execute_process(COMMAND ${TOOL} scale 32x32 ${DATA}/tiny_rgba.png ${WORK_DIR}/ov32.png)
execute_process(COMMAND ${TOOL} scale 16x20 ${DATA}/tiny_rgba.png ${WORK_DIR}/ov16x20.png)
list(APPEND cases
  "overlay --overlay ${WORK_DIR}/ov32.png --overlay ${WORK_DIR}/ov16x20.png ${DATA}/tiny_rgb.png ${WORK_DIR}/o.png|ov16x20.png: overlay is 16x20, the first one 32x32"
  "overlay --overlay ${WORK_DIR}/ov32.png ${WORK_DIR}/missing_in.png ${WORK_DIR}/o.png|missing_in.png: cannot open"
  "overlay --overlay ${WORK_DIR}/ov32.png ${DATA}/truncated.png ${WORK_DIR}/o.png|truncated.png: damaged PNG"
  "overlay --overlay ${WORK_DIR}/ov32.png ${DATA}/tiny_rgb.png ${WORK_DIR}/no/such/dir/o.png|o.png"
)

# Y4M input.
file(WRITE ${WORK_DIR}/not_a_y4m.y4m "this is text, not a video\n")
file(WRITE ${WORK_DIR}/tiny_2x2.y4m "YUV4MPEG2 W2 H2 F25:1 Ip A1:1 C420jpeg\nFRAME\n012345")
execute_process(COMMAND ${TOOL} convert ${DATA}/tiny_rgb.png ${WORK_DIR}/tiny.y4m)
list(APPEND cases
  "overlay --overlay ${WORK_DIR}/ov32.png ${DATA}/tiny_rgb.png ${WORK_DIR}/o.y4m|cannot write"
  "overlay --overlay ${WORK_DIR}/ov32.png ${WORK_DIR}/tiny.y4m ${WORK_DIR}/o.png|cannot write"
  "overlay --overlay ${WORK_DIR}/ov32.png ${WORK_DIR}/missing.y4m ${WORK_DIR}/o.y4m|missing.y4m: cannot open"
  "overlay --overlay ${WORK_DIR}/ov32.png ${WORK_DIR}/not_a_y4m.y4m ${WORK_DIR}/o.y4m|not_a_y4m.y4m: not a Y4M"
  "overlay --overlay ${WORK_DIR}/ov32.png ${WORK_DIR}/tiny_2x2.y4m ${WORK_DIR}/o.y4m|smaller than 4x4"
  "overlay --overlay ${WORK_DIR}/ov32.png ${WORK_DIR}/tiny.y4m ${WORK_DIR}/no/such/dir/o.y4m|o.y4m"
)

# Placement.
list(APPEND cases
  "overlay --overlay ${WORK_DIR}/ov32.png --at|--at needs a value"
  "overlay --overlay ${WORK_DIR}/ov32.png --at 10 ${DATA}/tiny_rgb.png ${WORK_DIR}/o.png|bad position '10'"
  "overlay --overlay ${WORK_DIR}/ov32.png --at -4,2 ${DATA}/tiny_rgb.png ${WORK_DIR}/o.png|bad position '-4,2'"
  "overlay --overlay ${WORK_DIR}/ov32.png --at 1,1 --size 2x2 ${DATA}/tiny_rgb.png ${WORK_DIR}/o.png|bad size '2x2'"
  "overlay --overlay ${WORK_DIR}/ov32.png --size 8x8 ${DATA}/tiny_rgb.png ${WORK_DIR}/o.png|give --at X,Y too"
  "overlay --overlay ${WORK_DIR}/ov32.png --at 900,0 ${WORK_DIR}/ov32.png ${WORK_DIR}/o.png|lies outside the 32x32 frame"
  "overlay --overlay ${WORK_DIR}/ov32.png --at 0,0 ${DATA}/tiny_rgb.png ${WORK_DIR}/o.png|at least 16x16"
)
