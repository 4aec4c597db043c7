#pragma once

#include <QImage>

class QVideoFrame;

// The frame as an RGB image (planar and interleaved 4:2:0, packed RGB), worked out on the
// processor so that no graphics context is asked for; null for a format it cannot read.
QImage imageOfVideoFrame(const QVideoFrame &frame);
