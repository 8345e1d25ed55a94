// The virtual-clock output of the tests.
#include "sound/soundmixer.h"
#include "sound/soundoutput.h"

namespace zq {

void CVirtualSoundOutput::render(int32_t frames)
{
    if (frames <= 0)
        return;
    const size_t start = m_samples.size();
    m_samples.resize(start + static_cast<size_t>(frames) * CSoundMixer::kChannels);
    m_mixer->mix(m_samples.data() + start, frames);
}

}  // namespace zq
