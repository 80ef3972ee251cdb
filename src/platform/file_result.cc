/*
 * Builds a failed FileResult from an errno, its reason taken from strerror.
 */
#include <cstring>

#include "platform/ports.h"

namespace kv {

FileResult file_failure(FileResult::Problem problem, int err) {
  FileResult r;
  r.problem = problem;
  r.error = err;
  r.reason = std::strerror(err);
  return r;
}

}  // namespace kv
