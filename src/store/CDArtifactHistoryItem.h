#pragma once

#include "DetailsRecordRow.h"

// Row of one artifact-tool run.
using CDArtifactHistoryItem = DetailsRecordRow<StoreEntity::ArtifactHistoryItem>;
