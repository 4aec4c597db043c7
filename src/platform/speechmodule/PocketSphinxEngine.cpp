/*
 * Turns 16-bit audio samples into text with PocketSphinx. The engine builds a configuration from
 * the model paths, starts a decoder on it and wraps both in a PocketSphinxDecoder, or returns null
 * if either step fails. Each utterance goes through startUtterance, process for its blocks of
 * samples and endUtterance, with hypothesis reading the text.
 */
#include "SpeechEngine.h"
#include "platform/FeatureModuleEntry.h"

#include <pocketsphinx.h>

namespace {

class PocketSphinxDecoder : public SpeechDecoder {
public:
    PocketSphinxDecoder(cmd_ln_t *config, ps_decoder_t *ps) : m_config(config), m_ps(ps) {}
    ~PocketSphinxDecoder() override
    {
        ps_free(m_ps);
        cmd_ln_free_r(m_config);
    }

    bool startUtterance() override { return ps_start_utt(m_ps) >= 0; }
    void process(const qint16 *samples, qsizetype count) override
    {
        // The two FALSE flags make the search run during this call and mark the block as part of
        // an utterance, not the whole of it.
        ps_process_raw(m_ps, reinterpret_cast<const int16 *>(samples), size_t(count), FALSE, FALSE);
    }
    void endUtterance() override { ps_end_utt(m_ps); }
    QString hypothesis() override
    {
        const char *hyp = ps_get_hyp(m_ps, nullptr);
        return hyp ? QString::fromUtf8(hyp) : QString();
    }

private:
    cmd_ln_t *m_config;
    ps_decoder_t *m_ps;
};

class PocketSphinxEngine : public SpeechEngine {
public:
    std::unique_ptr<SpeechDecoder> load(const QByteArray &acousticModel,
                                        const QByteArray &languageModel,
                                        const QByteArray &dictionary) override
    {
        // The decoder logs every step to stderr unless told otherwise.
        cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acousticModel.constData(),
                                       "-lm", languageModel.constData(), "-dict",
                                       dictionary.constData(), "-logfn", "/dev/null", nullptr);
        if (!config)
            return nullptr;
        ps_decoder_t *ps = ps_init(config);
        if (!ps) {
            // No PocketSphinxDecoder owns the configuration yet, so it must be freed here.
            cmd_ln_free_r(config);
            return nullptr;
        }
        return std::make_unique<PocketSphinxDecoder>(config, ps);
    }
};

PocketSphinxEngine engine;

} // namespace

LANTERNFOX_FEATURE_MODULE(SpeechEngine::interfaceName, engine)
