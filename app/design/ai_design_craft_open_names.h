#pragma once

namespace orvane {

// The outside names the critic's rules match: web services, an effect and an
// asset kit. Kept together so that a rename touches one place.
struct AiDesignCraftOpenNames {
    // The style-sheet host and the font-file host of the web font service.
    static constexpr const char *webFontHosts[] = {"fonts.googleapis.com", "fonts.gstatic.com"};
    // Stock-photo and placeholder-image services a site must not hotlink.
    static constexpr const char *stockImageHosts[] = {"images.unsplash.com", "source.unsplash.com",
                                                      "images.pexels.com",   "picsum.photos",
                                                      "placehold.co",        "via.placeholder.com"};
    // The slow pan-and-zoom effect over stills, as the still-deck message names it.
    static constexpr const char *panZoomEffect = "Ken Burns";
    // Its spellings in markup: one word after "data-scene-", snake case, one word.
    static constexpr const char *panZoomMarkers = "data-scene-kenburns|ken_burns|kenburns";
    // The free low-poly toy asset kit.
    static constexpr const char *toyKit = "Kenney";
};

} // namespace orvane
