#pragma once

namespace pbk {} // namespace pbk
