#include "archive/header_locale.h"

namespace archive {

Utf8Headers::Utf8Headers() = default;

Utf8Headers::~Utf8Headers() = default;

bool Utf8Headers::available() { return false; }

}  // namespace archive
