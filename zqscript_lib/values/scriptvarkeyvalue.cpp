// The "keyvalue" class: an ordered map of keys to values, and its saved form.

#include "zqscript_lib/values/scriptvarkeyvalue.h"

#include "zqgen_lib/io/datastream.h"

namespace zq {

bool CScriptVarKeyValue::save(_datastream& stream)
{
    stream << static_cast<int32_t>(pairs.size());
    for (const auto& [key, value] : pairs)
        stream << key << value;
    return !stream.hasFailed();
}

bool CScriptVarKeyValue::load(_datastream& stream)
{
    pairs.clear();
    int32_t count = 0;
    stream >> count;
    for (int32_t i = 0; i < count && !stream.hasFailed(); ++i) {
        int32_t key = 0;
        int32_t value = 0;
        stream >> key >> value;
        if (!stream.hasFailed())
            pairs[key] = value;
    }
    return count >= 0 && !stream.hasFailed();
}

}  // namespace zq
