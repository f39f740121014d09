# gst-inspect-1.0 on the plugin and each element, then each element in
# videotestsrc pipelines into fakesink and filesink. Every frame must come out:
# the file holds num-buffers frames of the negotiated size.
# -DINSPECT=... -DLAUNCH=... -DWORK_DIR=... -DOVERLAY_PNG=... (GST_PLUGIN_PATH set by CTest)
file(MAKE_DIRECTORY ${WORK_DIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run("inspecting the plugin" ${INSPECT} lumoconv2)
foreach(element lumoconvconvert lumoconvdenoise lumoconveffect lumoconvoverlay)
  if(NOT output MATCHES "${element}")
    message(FATAL_ERROR "the plugin does not list ${element}:\n${output}")
  endif()
endforeach()
foreach(element lumoconvconvert lumoconvdenoise lumoconveffect lumoconvoverlay)
  run("inspecting ${element}" ${INSPECT} ${element})
endforeach()

function(launch what pipeline)
  separate_arguments(args UNIX_COMMAND "${pipeline}")
  run("${what}" ${LAUNCH} -q ${args})
endfunction()

set(src "videotestsrc num-buffers=7 pattern=ball")
set(i420 "video/x-raw,format=I420,width=63,height=47")
set(bgrx "video/x-raw,format=BGRx,width=80,height=45")
launch("convert into fakesink" "${src} ! ${i420},colorimetry=bt709 ! lumoconvconvert ! video/x-raw,format=BGRA ! fakesink")
launch("denoise into fakesink" "${src} ! ${i420} ! lumoconvdenoise ! fakesink")
launch("effect into fakesink" "${src} ! videoconvert ! lumoconveffect look=fisheye ! videoconvert ! fakesink")
launch("overlay into fakesink" "${src} ! ${bgrx} ! lumoconvoverlay location=${OVERLAY_PNG} x=-8 y=20 period=40 ! fakesink")

# 63x47 BGRA: 63 x 4 x 47 = 11844 bytes.
# 63x47 I420 in GStreamer's layout: Y 64 x 48 (rows padded to 4, the height
# to 2) + 2 x (32 x 24) chroma = 4608 bytes.
set(cases
  "convert|${src} ! ${i420},colorimetry=bt709 ! lumoconvconvert ! video/x-raw,format=BGRA|11844"
  "denoise|${src} ! ${i420} ! lumoconvdenoise motion-search=false|4608"
  "effect|${src} ! ${bgrx} ! lumoconveffect look=tint-screen variant=plain|14400"
  "overlay|${src} ! ${bgrx} ! lumoconvoverlay location=${OVERLAY_PNG},${OVERLAY_PNG} period=10|14400")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 pipeline)
  list(GET parts 2 frameBytes)
  set(out ${WORK_DIR}/${name}.raw)
  file(REMOVE ${out})
  launch("${name} into filesink" "${pipeline} ! filesink location=${out}")
  file(SIZE ${out} size)
  math(EXPR want "7 * ${frameBytes}")
  if(NOT size EQUAL want)
    message(FATAL_ERROR "${name}: ${out} holds ${size} bytes, expected 7 frames of ${frameBytes}")
  endif()
endforeach()
