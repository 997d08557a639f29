#pragma once

namespace orvane {

// The project back-end functions of the embedded back end: "setProjectMachine"
// and "deleteProjectRemote", answered in process. Only the project's owner
// may call them; anyone else is refused with "permission-denied".
class ProjectEmbeddedFunctions {
public:
    static void install();
};

} // namespace orvane
