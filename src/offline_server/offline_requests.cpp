#include "offline_server/offline_requests.hpp"

namespace quelmark {

QM_WIRE_FIELDS(VerifiedDetonationResult)

}  // namespace quelmark
