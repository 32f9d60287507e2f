#pragma once
// What the transaction report's descriptions tell the reader: which charges the program knows,
// which mark advertising, reimbursed inventory, weight handling and cancellations, and which
// category an account charge falls into. Every rule is one entry of the table in
// charge_descriptions.cpp; the reader only asks these functions.

#include <string_view>

namespace zt {

// Account-charge category keys.
inline constexpr std::string_view kStorageFees = "storage_fees";
inline constexpr std::string_view kTaxWithheld = "tax_withheld";
inline constexpr std::string_view kAdjustments = "adjustments";
inline constexpr std::string_view kReimbursements = "reimbursements";
inline constexpr std::string_view kSubscription = "subscription";
inline constexpr std::string_view kOtherAccountCharges = "other_account_charges";

// What a row's description alone decides.
struct ChargeFacts {
    bool recognised = false;               // a charge the program knows
    bool advertising = false;              // ad spend, never a fee
    bool inventory_reimbursement = false;  // its order is among the reimbursed ones
    bool weight_handling = false;          // a weight-handling fee or its reversal
    bool cancellation = false;             // a cancellation charge
};

// The facts of a description given in its full lower-case form.
ChargeFacts charge_facts(std::string_view description_lower);

// The category of a counted, non-order-shaped, non-advertising row. `type_lower` and
// `description_lower` are the full lower-case forms of the row's type and description.
std::string_view account_charge_category(std::string_view type_lower,
                                         std::string_view description_lower);

}  // namespace zt
