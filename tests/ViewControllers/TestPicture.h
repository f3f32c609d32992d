#pragma once
// A decoded 4:2:0 picture for the wall's tests, without Qt.

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Decoder/VideoDecoder.h"

class QImage;

namespace zelvo::test {

// A decoded 4:2:0 picture, handed to the wall as a decoder hands it: in counted buffers,
// which live for as long as someone holds a reference, or in plain memory of its own that
// the frame only points at and that is gone (or reused) once the call returns.
class TestPicture {
 public:
  // A picture whose first luma byte is its number and whose last chroma row (which an odd
  // height adds) starts with the number + 1; zero elsewhere.
  explicit TestPicture(uint8_t number, int width = 16, int height = 8, bool counted = true)
      : TestPicture(width, height, width, 0, 0, 0, counted) {
    frame_->data[0][0] = number;
    frame_->data[2][static_cast<size_t>(chromaHeight(height) - 1) * frame_->linesize[2]] =
        static_cast<uint8_t>(number + 1);
  }
  ~TestPicture() {
    // Plain planes are ours, not the frame's; counted ones go with the frame's reference.
    if (!frame_->buf[0])
      for (auto& data : frame_->data) data = nullptr;
    av_frame_free(&frame_);
  }
  TestPicture(const TestPicture&) = delete;
  TestPicture& operator=(const TestPicture&) = delete;

  // One colour, in plain memory with lines padded to 64 bytes.
  static std::unique_ptr<TestPicture> flat(int width, int height, uint8_t y, uint8_t u, uint8_t v) {
    return std::unique_ptr<TestPicture>(new TestPicture(width, height, (width + 63) / 64 * 64, y, u, v, false));
  }

  // BT.601 studio range, in plain memory; defined in WallPictures.h, which brings Qt
  // (whose keywords this header keeps out of the tests that need only the above).
  static std::unique_ptr<TestPicture> fromImage(const QImage& rgb);

  DecodedVideoFrame decoded() const {
    return {static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), frame_, true};
  }
  AVFrame* frame() { return frame_; }

 private:
  static int chromaHeight(int height) { return (height + 1) / 2; }

  TestPicture(int width, int height, int lineSize, uint8_t y, uint8_t u, uint8_t v, bool counted)
      : width_(width), height_(height), frame_(av_frame_alloc()) {
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    if (counted) {
      EXPECT_EQ(av_frame_get_buffer(frame_, 0), 0);
      for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : chromaHeight(height);
        const uint8_t value = plane == 0 ? y : plane == 1 ? u : v;
        std::fill_n(frame_->data[plane], static_cast<size_t>(frame_->linesize[plane]) * rows, value);
      }
      return;
    }
    y_.assign(static_cast<size_t>(lineSize) * height, y);
    u_.assign(static_cast<size_t>(lineSize / 2) * chromaHeight(height), u);
    v_.assign(static_cast<size_t>(lineSize / 2) * chromaHeight(height), v);
    frame_->data[0] = y_.data();
    frame_->data[1] = u_.data();
    frame_->data[2] = v_.data();
    frame_->linesize[0] = lineSize;
    frame_->linesize[1] = lineSize / 2;
    frame_->linesize[2] = lineSize / 2;
  }

  int width_, height_;
  std::vector<uint8_t> y_, u_, v_;
  AVFrame* frame_;
};

}  // namespace zelvo::test
