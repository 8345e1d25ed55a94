# One 1024 × 576 MJPEG frame of the sample intro: decoded, converted and uploaded, against libjpeg-turbo decoding it alone.
zq_benchmark(avi_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench_avi.cpp DEPS gfx tools)
