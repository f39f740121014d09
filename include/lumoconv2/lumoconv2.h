// Umbrella header: the whole public interface.
#ifndef LUMOCONV2_LUMOCONV2_H
#define LUMOCONV2_LUMOCONV2_H

#include "lumoconv2/convert.h"
#include "lumoconv2/cov_rgb_yv12_resize.h"
#include "lumoconv2/dfs_filter.h"
#include "lumoconv2/frame_convert.h"
#include "lumoconv2/introspection.h"
#include "lumoconv2/library_version.h"
#include "lumoconv2/new_scale.h"
#include "lumoconv2/threads.h"
#include "lumoconv2/types.h"
#include "lumoconv2/video_bg_mgr.h"
#include "lumoconv2/video_filter.h"
#include "lumoconv2/warp.h"
#include "lumoconv2/yv12_plane_resize.h"

#endif
