/*
 * Puts a Qt model tester, reporting through QtTest, on three lists of an image controller, taking
 * each one only while it is empty.
 */
#include "ImageListTesters.h"

#include "images/ImageGalleryController.h"
#include "images/ImageGenerationController.h"
#include "images/ImageReferenceController.h"

namespace TestSupport {

bool ImageListTesters::watch(ImageGenerationController &controller)
{
    for (ImageRowsModel *list :
         {controller.gallery()->galleryModel(), controller.references()->referencesModel(),
          controller.references()->libraryModel()}) {
        // Lists passed before this one keep their testers until clear().
        if (list->rowCount() != 0)
            return false;
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            list, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }
    return true;
}

} // namespace TestSupport
