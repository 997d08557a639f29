#pragma once

namespace orvane {

// client: the customer's own tickets ("My support"); staff: every ticket
// ("Support desk"). Never stored.
enum class SupportAccessMode { client, staff };

} // namespace orvane
