// The platform tests' temporary folders and file helpers come from the shared test support.
#pragma once

#include "test_support.h"

namespace platform_test {

using test_support::read_file;
using test_support::TempDir;
using test_support::wait_for_file;
using test_support::write_file;

}  // namespace platform_test
