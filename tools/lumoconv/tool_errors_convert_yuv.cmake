# lumoconv convert between PNG, PNG folders, Y4M and raw packed 4:2:2.
file(WRITE ${WORK_DIR}/short.yuv "abc")
file(WRITE ${WORK_DIR}/not_a_y4m.y4m "this is text, not a stream\n")
file(MAKE_DIRECTORY ${WORK_DIR}/empty_folder)
file(MAKE_DIRECTORY ${WORK_DIR}/mixed_folder)
file(COPY ${DATA}/tiny_rgb.png DESTINATION ${WORK_DIR}/mixed_folder)
execute_process(COMMAND ${TOOL} scale 16x16 ${DATA}/tiny_rgb.png ${WORK_DIR}/mixed_folder/z_larger.png)
file(MAKE_DIRECTORY ${WORK_DIR}/odd_folder)
file(COPY ${DATA}/odd_5x3.png DESTINATION ${WORK_DIR}/odd_folder)
list(APPEND cases
  "convert a b c|expected IN.png OUT.y4m"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.y4m --bogus|unknown option '--bogus'"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.yuv --format|--format needs a value"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.yuv --format yuy3|bad format 'yuy3'"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --method float|bad method 'float'"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.y4m --format yuy2|neither"
  "convert ${WORK_DIR}/short.yuv ${WORK_DIR}/out.yuv --format yuy2 --size 4x4|both"
  "convert ${WORK_DIR}/short.yuv ${WORK_DIR}/out.y4m --format yuy2|needs --size WxH"
  "convert ${WORK_DIR}/short.yuv ${WORK_DIR}/out.y4m --format uyvy --size 4x|bad size '4x'"
  "convert ${WORK_DIR}/short.yuv ${WORK_DIR}/out.y4m --format uyvy --size 5x4|short.yuv: ends inside a frame (3 of 48 bytes)"
  "convert ${WORK_DIR}/short.yuv ${WORK_DIR}/out.y4m --format nv12 --size 0x4|bad size '0x4'"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/out.y4m --size 8x8|--size applies only to a raw input"
  "convert ${WORK_DIR}/missing.yuv ${WORK_DIR}/out.y4m --format yuy2 --size 4x4|missing.yuv: cannot open"
  "convert ${WORK_DIR}/short.yuv ${WORK_DIR}/out.y4m --format yuy2 --size 4x4|short.yuv: ends inside a frame (3 of 32 bytes)"
  "convert ${WORK_DIR}/missing.y4m ${WORK_DIR}/out.png|missing.y4m: cannot open"
  "convert ${WORK_DIR}/not_a_y4m.y4m ${WORK_DIR}/frames/|not_a_y4m.y4m: not a Y4M stream"
  "convert ${WORK_DIR}/empty_folder ${WORK_DIR}/out.y4m|empty_folder: no .png files"
  "convert ${WORK_DIR}/mixed_folder ${WORK_DIR}/out.y4m|z_larger.png: size 16x16 differs"
  "convert ${WORK_DIR}/odd_folder ${WORK_DIR}/out.y4m --method fixed|the specified functions convert BT.601 video-range 4:2:0 frames of even size only"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/no/such/dir/frames/|frames: cannot create the folder"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/no/such/dir/out.png|out.png: cannot create"
  "convert ${DATA}/tiny_rgb.png ${WORK_DIR}/no/such/dir/out.uyvy --format uyvy|out.uyvy: cannot create"
)

# And the conversions that must work: PNG -> Y4M -> PNG folder -> Y4M -> raw
# YUY2 -> Y4M keeps the stream's frame bytes; raw UYVY -> PNG gives a PNG.
function(convert_ok)
  execute_process(COMMAND ${TOOL} convert ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "lumoconv convert ${ARGN}: exit status ${rc}: ${err}")
  endif()
endfunction()
set(rt ${WORK_DIR}/roundtrip)
file(MAKE_DIRECTORY ${rt})
execute_process(COMMAND ${TOOL} scale 48x32 ${DATA}/tiny_rgba.png ${rt}/in.png)
convert_ok(${rt}/in.png ${rt}/a.y4m)
convert_ok(${rt}/a.y4m ${rt}/frames/)
convert_ok(${rt}/frames ${rt}/b.y4m --method table)
convert_ok(${rt}/b.y4m ${rt}/b.yuy2 --format yuy2)
convert_ok(${rt}/b.yuy2 ${rt}/c.y4m --format yuy2 --size 48x32)
convert_ok(${rt}/c.y4m ${rt}/c.uyvy --format uyvy)
convert_ok(${rt}/c.uyvy ${rt}/d.png --format uyvy --size 48x32)
file(READ ${rt}/b.y4m b HEX)
file(READ ${rt}/c.y4m c HEX)
file(SIZE ${rt}/b.yuy2 rawSize)
if(NOT b STREQUAL c OR NOT rawSize EQUAL 3072 OR NOT EXISTS ${rt}/frames/frame_000001.png OR NOT EXISTS ${rt}/d.png)
  message(SEND_ERROR "lumoconv convert: the Y4M -> YUY2 -> Y4M round trip changed the stream or a file is missing")
endif()
