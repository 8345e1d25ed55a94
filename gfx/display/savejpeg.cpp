// JPEG screenshots through libjpeg, with an error handler that returns to the caller instead of
// ending the program.
#include "gfx/display/savejpeg.h"

#include <csetjmp>
#include <cstdio>
#include <string>

// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "platform/files/files.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

// The library's default error handler ends the program; this one jumps back to saveJPEG.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf escape;
};

void onJpegError(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  dbgLog("[E] saveJPEG: %s\n", message);
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->escape, 1);
}

void onJpegMessage(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  dbgLog("saveJPEG: %s\n", message);
}

// Only plain data lives in this frame, so the jump back skips no destructor.
bool compress(std::FILE* file, int32_t width, int32_t height, int32_t quality, const uint8_t* pixels) {
  jpeg_compress_struct cinfo;
  JpegErrorManager errors;
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onJpegError;
  errors.base.output_message = onJpegMessage;
  if (setjmp(errors.escape)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(width > 0 ? width : 0);
  cinfo.image_height = static_cast<JDIMENSION>(height > 0 ? height : 0);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(cinfo.next_scanline) * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool saveJPEG(int32_t width, const char* path, int32_t quality, const uint8_t* pixels, int32_t height) {
  if (!path) return false;
  platform::FileInfo info;
  const bool existed = platform::getFileInfo(path, info);
  std::FILE* file = platform::openFile(path, "wb");
  if (!file) {
    std::fprintf(stderr, "can't open %s\n", path);
    return false;
  }
  bool ok = pixels != nullptr && compress(file, width, height, quality, pixels);
  if (std::fclose(file) != 0) ok = false;
  if (!ok && !existed) platform::deleteFile(path);
  return ok;
}

}  // namespace zq
