#pragma once

// The four kinds of stored rows, in the order the model builds them.
enum class StoreEntity {
    ChatSession,
    Project,
    GeneratedImage,
    ArtifactHistoryItem
};

inline constexpr int storeEntityCount = 4;
