#pragma once

#include <QAbstractItemModelTester>

#include <memory>
#include <vector>

class ImageGenerationController;

namespace TestSupport {

// The model tester over each of the image screen's lists (gallery, references, library).
// Clear them before the controller goes.
class ImageListTesters {
public:
    // Puts the controller's lists under the tester; false when one already holds rows, since
    // a tester must see its list from empty to check every change.
    bool watch(ImageGenerationController &controller);
    void clear() { m_testers.clear(); }

private:
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

} // namespace TestSupport
