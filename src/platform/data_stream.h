// The C runtime stream behind a DataOutput, shared by both platforms' files. Private to platform/.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/data_output.h"

namespace platform {

// Writes to stream, naming it by name in failures; closes it at finish when owned.
std::unique_ptr<DataOutput> streamData(std::FILE* stream, std::string name, bool owned);

}  // namespace platform
