#pragma once
// The dialogs' art draws its texts from the game catalogue, found by the name
// "LocalizationGAMETITLE"; without the catalogue the art keeps its English texts.
namespace dialogs {

// Points the dialogs' art at the catalogue (once; later calls change nothing).
void useCatalogueTexts();

}  // namespace dialogs
