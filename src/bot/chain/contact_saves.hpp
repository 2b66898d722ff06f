#pragma once
// Automatic member names and the queue of contact saves the engine performs.
// Both work on the document inside the caller's transaction and take no lock of
// their own, so two members made at once never share a number and the engine's
// poll never sees a half-changed queue.
#include <string>

#include "base/json.hpp"

namespace qv {

// The automatic name of a new member: the stored `customer_prefix` (stripped;
// "Customer" when blank or absent), a blank and the next customer number. The
// counter d.app.customer_seq is raised first, so every call uses up a number.
std::string next_customer_name(Json& d);

// Queues the member's phone to be saved under the member's name: nothing when
// the member has no digits or no name; otherwise every earlier request for the
// same phone is dropped and the new one goes to the end of the queue.
void queue_contact_sync(Json& d, const Json& member);

}  // namespace qv
