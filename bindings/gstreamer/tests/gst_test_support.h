// Helpers of the element tests: GStreamer set up once per run, frames of
// random bytes in GStreamer's layouts, and buffers in and out of a harness.
#ifndef LUMOCONV2_GST_TEST_SUPPORT_H
#define LUMOCONV2_GST_TEST_SUPPORT_H

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace lumoconv2::gst_test {

using Bytes = std::vector<uint8_t>;
using Gst = ::testing::Test;

Bytes RandomBytes(std::size_t n, uint32_t seed);
// 25 frames per second.
GstVideoInfo Info(GstVideoFormat format, int w, int h);
std::string CapsOf(const GstVideoInfo& info);
// A buffer holding `bytes`, 40 ms long.
GstBuffer* BufferOf(const Bytes& bytes, GstClockTime pts);
Bytes BytesOf(GstBuffer* b);
std::vector<GstBuffer*> PullAll(GstHarness* h);
void UnrefAll(std::vector<GstBuffer*>& buffers);
// The tool's image of w x h BGRA bytes.
lumoconv::Image ImageOf(const Bytes& bgra, int w, int h);
// A file name in the test's scratch directory.
std::string TempPath(const std::string& name);

}  // namespace lumoconv2::gst_test

#endif
