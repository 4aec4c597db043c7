/*
 * Builds the one shared notifier on first use.
 */
#include "OverlayChanges.h"

OverlayChanges *OverlayChanges::instance()
{
    static OverlayChanges changes;
    return &changes;
}
