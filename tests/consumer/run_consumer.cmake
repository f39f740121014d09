# Installs the build tree into a scratch prefix, then builds and runs a consumer
# through find_package(LumoConv2) and through pkg-config.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})
# Cross builds: TOOLCHAIN_FILE (and MINGW_THREADS) configure the consumer like
# the library; EMULATOR ("|"-separated command) runs its programs.
set(cross_args)
if(TOOLCHAIN_FILE)
  list(APPEND cross_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
  # The toolchain confines find_package to the target's root: name the package directly.
  file(GLOB config_dir ${prefix}/lib*/cmake/LumoConv2)
  list(APPEND cross_args -DLumoConv2_DIR=${config_dir})
endif()
if(MINGW_THREADS)
  list(APPEND cross_args -DLUMOCONV2_MINGW_THREADS=${MINGW_THREADS})
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
# Windows programs find lumoconv2.dll through the search path.
set(ENV{WINEPATH} "${prefix}/bin")

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${CMAKE_GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release ${cross_args})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${emulator} ${WORK_DIR}/build/consumer${EXE_SUFFIX})
run(${emulator} ${WORK_DIR}/build/consumer_static${EXE_SUFFIX})

# pkg-config: compile and link the same program by hand with the host compiler
# (native builds only).
find_program(PKG_CONFIG pkg-config)
find_program(CXX NAMES c++ g++ clang++)
if(CROSSCOMPILING)
  message(STATUS "pkg-config consumer skipped: cross build, the host compiler cannot link the target's library")
elseif(PKG_CONFIG AND CXX)
  file(GLOB pcdir ${prefix}/lib*/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "${pcdir}")
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs lumoconv2 OUTPUT_VARIABLE flags
                  RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know lumoconv2")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  file(GLOB libdir ${prefix}/lib*)
  run(${CXX} -std=c++17 ${CONSUMER_DIR}/main.cc ${flags} -Wl,-rpath,${libdir} -o ${WORK_DIR}/pc_consumer)
  run(${WORK_DIR}/pc_consumer)
endif()
