#pragma once

#include <QMetaType>

namespace orvane {

// The route argument of "/CompleteProfileView": its presence alone selects
// the edit mode of the profile wizard.
struct CompleteProfileArgs {
    bool isEditMode = true;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::CompleteProfileArgs)
