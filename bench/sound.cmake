# Mixing 32 effects and 2 streams into 10 ms of output, ours against SDL_MixAudioFormat; Ogg Vorbis
# decoding through libvorbisfile, and through stb_vorbis when Debian's libstb-dev is installed.
zq_benchmark(sound_bench ${CMAKE_CURRENT_SOURCE_DIR}/sound_bench.cpp DEPS sound tools)
find_path(STB_VORBIS_INCLUDE_DIR stb/stb_vorbis.h)
find_library(STB_LIBRARY stb)
if(STB_VORBIS_INCLUDE_DIR AND STB_LIBRARY)
  target_compile_definitions(sound_bench PRIVATE ZQ_HAVE_STB_VORBIS=1)
  target_include_directories(sound_bench PRIVATE ${STB_VORBIS_INCLUDE_DIR})
  target_link_libraries(sound_bench PRIVATE ${STB_LIBRARY})
else()
  message(STATUS "stb_vorbis not found (Debian: libstb-dev): sound_bench decodes through libvorbisfile only")
endif()
