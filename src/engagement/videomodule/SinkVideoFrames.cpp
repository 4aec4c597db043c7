#include "ThreadedClipPlayback.h"
#include "VideoFrames.h"
#include "platform/FeatureModuleEntry.h"

#include <QMediaPlayer>
#include <QVideoSink>

namespace {

class SinkVideoFrames : public VideoFrames {
public:
    std::unique_ptr<ClipPlayback> createPlayback(Handlers handlers) override
    {
        return std::make_unique<ThreadedClipPlayback>(std::move(handlers));
    }

    void loadMediaBackend() override
    {
        // The backend's plugin and its decoders load with the first player, and stay.
        QMediaPlayer player;
        QVideoSink sink;
        player.setVideoSink(&sink);
    }
};

SinkVideoFrames frames;

} // namespace

LANTERNFOX_FEATURE_MODULE(VideoFrames::interfaceName, frames)
