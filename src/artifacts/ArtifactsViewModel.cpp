#include "ArtifactsViewModel.h"

ArtifactsViewModel::ArtifactsViewModel(QObject *parent) : QObject(parent) {}
