/*
 * Turns a project's identity into a repeatable set of design directions: typefaces, layout,
 * colour, imagery and so on. forProject hashes the project id, or the name and description when
 * there is no id, into a 32-bit seed and joins the texts into a lower-case brief. One builder per
 * project family then fills the record, mixing the seed with a salt for each pick and using the
 * remainder by pool size as the row. The brief only narrows the choice, through the hospitality
 * test and the 3D genre. Nothing here is random, so salt numbers, pool order and pool length all
 * shape the result.
 */
#include "app/ai/composer/ai_uniqueness_dna.h"

#include "app/platform/project_type.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace orvane {
namespace {

using DnaPool = QStringList;

// Salts name the field a pick is for, so fields of one seed differ.
enum DnaSalt : uint32_t {
    // mix multiplies the seed offset by the salt, so zero adds nothing and the layout pick comes
    // from the scrambled seed alone. Renumbering a salt changes its field for existing projects,
    // since their seeds stay the same.
    saltLayout = 0,
    // One pick covers both the display and the body face, so typeBody has no salt of its own.
    saltType = 1,
    saltColor = 2,
    saltMaterial = 3,
    saltSignature = 4,
    saltImagery = 5,
    saltChrome = 6,
    saltSky = 7,
    // Shared by two builders: the 2D one picks its title rule with it, the 3D one its hero. A
    // record goes through one builder only, so the two uses never meet.
    saltHeroOrTitleRule = 8,
    // authorWorld and the world inside imageryPremise come from the same pool. With saltImagery
    // for both they would be the same row in each record.
    saltAuthorWorld = 9,
    // Kept apart from saltChrome because the 3D chrome text joins a HUD row and a title row. Both
    // pools have two rows per genre, so one shared salt would tie the first HUD to the first title
    // and the second to the second.
    saltTitle3d = 10,
    saltTitleLayout = 11,
};

// The faces are stored as pairs because they are chosen together. Order matters twice: the seed
// picks a start position, and a refused pair hands over to its neighbour in the list.
const QList<std::pair<QString, QString>> &dnaTypefacePool()
{
    static const QList<std::pair<QString, QString>> pool{
        {"Fraunces", "Source Sans 3"},        {"Playfair Display", "Outfit"},
        {"Cormorant Garamond", "IBM Plex Sans"}, {"Libre Baskerville", "Figtree"},
        {"Syne", "Work Sans"},                {"Clash Display", "Satoshi"},
        {"Sora", "Geist"},                    {"Space Grotesk", "Newsreader"},
        {"Bebas Neue", "Outfit"},             {"Oswald", "Manrope"},
        {"Lora", "Nunito Sans"},              {"Instrument Serif", "Instrument Sans"},
        {"Newsreader", "Geist"},              {"Reckless", "PP Neue Montreal"},
        {"Cabinet Grotesk", "Satoshi"},       {"Marcellus", "Karla"},
        {"Italiana", "Jost"},                 {"Zodiak", "Sohne"},
        {"Familjen Grotesk", "Iowan Old Style"}, {"DM Serif Display", "Plus Jakarta Sans"},
    };
    return pool;
}

// Rows are found by position, as the mixed value modulo the row count. With these ten rows a mixed
// value of 57 gives index 7, the timeline page; with an eleventh row it would give 57 % 11 = 2,
// the single-column letter. Adding, removing or moving a row can therefore change the layout of
// existing projects, while rewording a row changes only those that already pick it.
const DnaPool kDnaBasicLayout{
    "Calm split hero + one story band + one proof row — no three equal cards",
    "Magazine cover hero (title + still), then services as a typeset index",
    "Single-column letter: a long welcome, one photo, hours and map at the end — no grid",
    "Two-panel fold: what we do left, one big booking action right — no carousel",
    "Poster hero with one line of type, then a plain list of offers — no icons row",
    "Menu-board layout: prices and names as the design, photos only as accents",
    "Stacked postcards: three full-width bands of unequal height — no card grid",
    "Timeline of the story down the page, proof quotes in the margin — no feature tiles",
    "Big address-first header, then a short gallery strip — no stock hero",
    "Catalogue spread: one product per band, alternating sides — no masonry",
};

// Replaces kDnaBasicLayout when the static web builder runs with basic off. There are sixteen
// rows, so the remainder is the low four bits of the mixed value: 57 is 0x39 and gives index 9,
// the map-led layout. Picks from a pool of this size depend on mix spreading the seed well into
// its low bits.
const DnaPool kDnaPremiumLayout{
    "Kinetic type first viewport, then pin-scrub product chapters",
    "Index-first: named sections as a contents page that becomes the scroll",
    "Full-bleed film still hero, then a horizontal chapter strip — no centred card stack",
    "Editorial asymmetry: wide text column, media bleeding off one edge",
    "Stacked case cards that overlap as they scroll — not three equal columns",
    "Split-screen scroll: fixed headline left, changing media right",
    "Gallery wall first, copy second: the work is the hero — no marketing headline",
    "Manifesto opener in oversized type, proof as a numbered ledger",
    "Product turntable section pinned while specs scroll past",
    "Map-led layout: places as the navigation, each a chapter",
    "Before/after slider as the first fold, story after — no stock hero",
    "Broadsheet grid with a dominant lead story and small side columns",
    "One sentence per viewport, each with its own image — no bullets",
    "Studio reel: a looping still sequence as the header, credits as the footer",
    "Dashboard-as-story: live numbers framed as chapters — no SaaS hero mock",
    "Horizontal chapter scroll for the catalogue, vertical for everything else",
};

// Read by both the static and the cinematic web builders, so an edit here reaches both. Each row
// is a whole palette in one sentence and is copied into colorWorld as text; nothing in this code
// takes it apart.
const DnaPool kDnaWebColor{
    "Ink + bone + one mineral accent (not purple)",
    "Glacier grey + cobalt only on CTAs",
    "Forest green + brass + off-white, no gradients",
    "Charcoal + signal orange used on one element per screen",
    "Sand + deep teal, accent only in links",
    "Oxblood + paper white + graphite type",
    "Midnight navy + pale gold hairlines",
    "Sage + clay + black type, no pastel wash",
    "Concrete grey + safety yellow for actions only",
    "Warm black + copper + smoke grey",
    "Sea-glass green + ink blue, no neon",
    "Plum-brown + oat + a single lime accent",
    "Slate + ice blue + white space as a colour",
    "Terracotta-free earth: olive, umber, chalk",
    "Black + white + one photographic colour pulled from the hero still",
};

// The static and cinematic web builders both read this pool with the same salt, so one seed would
// get the same material from either.
const DnaPool kDnaWebMaterial{
    "Paper grain + letterpress shadows",
    "Frosted glass used once (nav) — nowhere else",
    "Flat ink, hairline rules, no shadows at all",
    "Riso print texture on images, clean type on top",
    "Matte stone surfaces with soft directional light",
    "Brushed metal details on buttons only",
    "Film grain over photos, crisp vector UI",
    "Linen-free fabric weave as a faint section background",
    "Blueprint lines and technical annotations",
    "Torn-edge paper cut-outs for section breaks",
    "Glossy lacquer accents on a matte base",
    "Wood veneer strip as the footer material only",
};

// Also shared by both web builders. It has sixteen rows like kDnaPremiumLayout, and the separate
// salts are what stop a given layout index from coming with the same signature index each time.
const DnaPool kDnaWebSignature{
    "A numbered index that is the navigation and the story",
    "Split-color type on the H1 only",
    "A hand-drawn underline that marks the current section",
    "Oversized section numerals in the margin",
    "A custom cursor that becomes the CTA on hover",
    "One recurring cropped circle image across sections",
    "A ticker line of real facts under the header",
    "Marginal notes set in the body face italic",
    "A stamp-style badge that recurs on key claims",
    "A thin progress rule that fills as the page scrolls",
    "Photo captions written as short stories",
    "A monogram mark that frames every section title",
    "Footnote-style proof links instead of testimonial cards",
    "A single diagonal cut repeated at every section edge",
    "Type set vertically along one edge of each fold",
    "A signature colour block that moves position each section",
};

// Read by the static web builder only; cinematic pages take their imagery from
// kDnaCinematicImagery. The twelve rows match kDnaWebMaterial in number, so here too the salts
// keep the two picks from moving in step.
const DnaPool kDnaWebImagery{
    "Hands-at-work documentary stills, never stock smiles",
    "Night exterior + warm interior pair",
    "Top-down flat lays of the actual product",
    "Environmental portraits of the real team",
    "Macro texture shots as section backdrops",
    "Architectural lines and shadows, no people",
    "Process sequences: raw material to finished piece",
    "Black-and-white archive photos with one colour detail",
    "Wide landscape establishing shots, small human scale",
    "Studio cut-outs on solid colour fields",
    "Candid customer moments, shot on location",
    "Illustrated spot drawings instead of photography",
};

// Used when basic is set. Its length need not match kDnaPremiumChrome, because a call reads just
// one of the two and takes the remainder by that pool's own size.
const DnaPool kDnaBasicChrome{
    "Simple sticky nav, one weight of type",
    "Compact header, hours in the first fold",
    "Centered wordmark, links underneath, no hamburger on desktop",
    "Footer-heavy chrome: contact, map and hours live at the bottom",
};

// The counterpart of kDnaBasicChrome under the same salt, for static web projects that are not
// basic.
const DnaPool kDnaPremiumChrome{
    "Sticky glass nav, type carries the brand",
    "Minimal chrome, oversized type, media is the product",
    "Side index rail that tracks chapters, no top bar",
    "Hidden nav behind one labelled menu button, full-screen overlay",
};

// A row is an ordered route of scenes, and the arrows are part of the text that ends up in layout.
// These plain literals are decoded as UTF-8 when they become QString, so the source must keep that
// encoding or the arrows and dashes come out garbled.
const DnaPool kDnaCinematicLayout{
    "Approach from landscape → threshold → interior rooms → detail still",
    "City canopy → facade → suite → evening terrace",
    "Shoreline → boardwalk → lobby → room with a view",
    "Valley road → courtyard → hall → a single lit table",
};

// Takes the place of kDnaWebImagery for cinematic pages. Its rows are about continuity between
// scenes, to go with the routes in kDnaCinematicLayout.
const DnaPool kDnaCinematicImagery{
    "One light language (golden hour or blue hour) across every scene",
    "Hospitality interiors with matching color temperature",
    "Every scene framed from eye height, one lens feel throughout",
    "Weather as a throughline: mist at the start, clear at the end",
};

// Fills the layout field for apps, so the same field holds a navigation shell here and a page
// structure for web projects.
const DnaPool kDnaAppShell{
    "Compact: bottom NavigationBar, one primary FAB, content-first Home",
    "CRM/admin: dense tables + filters, restrained accent",
    "Feed-first: one scrolling timeline, compose as a docked sheet",
    "Task board: columns as the home, detail as a side panel on wide screens",
    "Single-purpose tool: one big action on Home, history one tap away",
    "Rail + detail: NavigationRail on tablets, tabs on phones",
    "Calendar-led: today as the home, everything hangs off a date",
    "Wizard-led: a guided first run, then a quiet dashboard",
};

// Picked directly by seed, without the brief: a hospitality app draws from the same eight palettes
// as any other app.
const DnaPool kDnaAppColor{
    "Near-black + bone + a single coral",
    "Navy tool chrome + amber warnings",
    "Paper white + forest green + graphite",
    "Deep teal + sand + one brick red for alerts",
    "Graphite + mint used only for success",
    "Warm grey + cobalt + a lemon highlight",
    "Aubergine-free dusk: slate blue + peach",
    "Olive + cream-free ivory + rust",
};

// Shell, colour, material and signature pools for apps all hold eight rows. Under one salt, index
// 3 in one would mean index 3 in all four, leaving eight looks instead of 8 x 8 x 8 x 8 = 4096
// combinations.
const DnaPool kDnaAppMaterial{
    "Hairline dividers, paper sheets, almost-flat elevation",
    "Metal + mono numerals for utility / finance",
    "Soft rounded slabs with one shadow depth",
    "Inked outlines, no fills on secondary surfaces",
    "Translucent bars over a textured canvas",
    "Card-free lists with generous rhythm",
    "Tactile buttons with a pressed state, flat everything else",
    "Grid paper backdrop for planning screens",
};

// Rows here describe one distinctive detail each and may touch the same parts of the screen as the
// shell or chrome rows. The picks are independent, so a new row should make sense beside any
// shell.
const DnaPool kDnaAppSignature{
    "A custom selected-tab indicator that is not a Material pill clone",
    "Numbers as a designed element (tabular, custom weight)",
    "A progress ring drawn in the brand stroke",
    "An app-specific empty-state illustration style",
    "Headers that carry a short greeting in the display face",
    "A colour tag system used everywhere the same way",
    "One custom transition between list and detail",
    "A brand pattern on the splash and nowhere else",
};

// Goes into imageryPremise: for apps that field carries the look of empty, error and first-run
// screens.
const DnaPool kDnaAppEmptyState{
    "Illustrated empty Home in the product motif, one CTA",
    "Error / offline reuse FirstView atmosphere, never a white spinner",
    "Empty lists show a sample row the user can tap to start",
    "First-run screens teach with the product's own data shapes",
};

// With four rows the pick is the mixed value's two lowest bits, for example 57 % 4 = 1 for the
// dense chrome row.
const DnaPool kDnaAppChrome{
    "Cupertino large titles on iOS-first, Material elsewhere, one brand",
    "Dense chrome, 48dp targets, visible focus, no hover-only primary",
    "Quiet app bar, actions in context menus, no overflow clutter",
    "Bottom sheets for every secondary flow, no modal dialogs stacked",
};

// Stored as the material of a 2D game and quoted a second time in its chrome text, inside
// brackets. A row should therefore read well both alone and as an aside.
const DnaPool kDna2dArtStyle{
    "Pixel art with a locked palette and dither language",
    "Paper-cut / collage characters",
    "Thick-outline vector cartoon with flat shading",
    "Watercolour backgrounds with crisp sprite foregrounds",
    "Neon line art on black",
    "Claymation-look sprites with soft shadows",
    "Woodcut prints with two inks",
    "Isometric toy-box dioramas",
};

// Fills layout with the playfield's shape and viewpoint. No genre is worked out for 2D games, so a
// puzzle brief and a runner brief choose from the same rows.
const DnaPool kDna2dLayout{
    "Top-down board/arena with a painted table, not a grey GridView",
    "Card table / felt with authored backs, not emoji suits",
    "Side-scrolling lanes with parallax layers",
    "Single-screen arena with a framed border",
    "Vertical climber with the goal always in view",
    "Hex map with terrain tiles, not squares",
    "Puzzle grid set into a themed object (cabinet, loom, circuit)",
    "Endless runner with a horizon that changes by distance",
};

// The palette is chosen apart from the art style, so a row can land beside any row of
// kDna2dArtStyle, including those that bring colours of their own.
const DnaPool kDna2dColor{
    "Arcade dusk: violet-night + neon only on pickups",
    "Industrial: rust, sodium lamp, stencil type",
    "Storybook: warm paper, muted greens, red for danger",
    "Ocean depth: teal to black with bioluminescent accents",
    "Desert noon: bleached sand, cobalt sky, long shadows",
    "Candy workshop: pastel base, one saturated warning colour",
    "Winter forest: snow white, pine, ember orange",
    "Retro handheld: four greens and nothing else",
};

// Eight rows, as in the 2D layout, colour and art style pools; the four picks differ only through
// their salts.
const DnaPool kDna2dSignature{
    "A mascot silhouette a stranger can name",
    "Death / fail as a designed moment, not a SnackBar",
    "Score numerals drawn in the art style",
    "A combo meter shaped like a theme object",
    "Level select as a map the player walks",
    "A sound-reactive background pulse",
    "Collectibles that change the scenery when gathered",
    "A victory pose animation unique to this game",
};

// Supplies imageryPremise for 2D games. The 3D builder has no use for it and writes a world and a
// sky there instead.
const DnaPool kDna2dImagery{
    "Generate playfield stills / tiles into assets/ — never empty grey",
    "One biome, one light, one particle language",
    "Backgrounds tell a story across levels (day to night, calm to storm)",
    "Characters and props share one outline weight and palette",
};

// The first part of the 2D chrome text. The builder adds "; " straight after it, so rows carry no
// closing punctuation.
const DnaPool kDna2dHud{
    "Glass overlay, stable bounds, 48dp, colorblind-safe status",
    "Minimal one-thumb: score + one action, everything else in pause",
    "Diegetic HUD: health and score live on objects in the scene",
    "Corner-anchored plates in the art style, never centred banners",
};

// The middle part of the 2D chrome text, chosen with its own salt so that a HUD row can meet any
// title rule. It is followed by another "; ", so these rows stay open-ended as well.
const DnaPool kDna2dTitleRule{
    "Title is PLAY stamped over the live board — no bottom NavigationBar",
    "Pause is a theme object (clipboard, radio, pit board) — not a Material dialog",
    "Title screen is the first level idling behind the logo — no menu list",
    "Game over reuses the title art with the score set in the display face",
};

// The one 3D pool that does not depend on genre. The chosen row is used twice, alone as authorSky
// and as the tail of imageryPremise.
const DnaPool kDnaSky{
    "dusk amber-to-indigo gradient, low warm sun",
    "clear deep blue fading to a pale horizon",
    "overcast silver with soft shadowless light",
    "stormy slate with shafts of light",
    "night sky with a bright moon and cool rim light",
    "hazy noon, bleached and hot",
    "pink dawn with long cool shadows",
    "green-tinted aurora over a dark horizon",
};

using GenrePools = QHash<QString, DnaPool>;

// Returns a reference into the table it is given, so the table must outlive the result. The pool
// functions below meet this by returning function-local statics.
const DnaPool &dnaGenreRows(const GenrePools &pools, const QString &genre)
{
    // Genres without pools of their own ("board") read the urban ones.
    const auto it = pools.constFind(genre);
    // The fallback is dereferenced without a check, so each genre table must have an "urban"
    // entry.
    return it != pools.constEnd() ? *it : *pools.constFind(QStringLiteral("urban"));
}

// Each genre has its own row count, so a change of genre changes the remainder as well as the
// list. A mixed value of 10 gives index 2 of the four racing rows, the helicopter follow, but
// index 1 of the three urban rows, the rear chase.
const GenrePools &dnaCameraPools()
{
    static const GenrePools pools{
        {"racing",
         {"Rear 3/4 chase, look-ahead, FOV widens with speed (racing)", "Low bumper cam with motion blur at the edges",
          "Helicopter follow on straights, tight chase in corners", "Cockpit view with a visible dash and mirrors"}},
        {"war",
         {"Over-the-shoulder, offset right, cover-aware zoom", "First-person with a weighted weapon sway",
          "High tactical view that dives to the squad on contact"}},
        {"fight",
         {"Side-on duel camera that widens as fighters part", "Low hero angle that swings on big hits",
          "Ring-side orbit between rounds, locked side-on in play"}},
        {"flight",
         {"Behind-and-above chase with horizon lock", "Cockpit view with instrument glow",
          "Wide cinematic trail on boosts, tight chase in dogfights"}},
        {"platformer",
         {"Side-on 2.5D rail with depth parallax", "Third-person follow that frames the next ledge",
          "Fixed diorama angles per area, cut on transitions"}},
        {"arena",
         {"Top-down 3/4 over the arena centre", "Twin-stick overhead with slight tilt to the aim",
          "Orbit camera pulled back when waves grow"}},
        {"urban",
         {"Over-the-shoulder street-level follow", "Rear 3/4 chase, look-ahead, FOV widens with speed (racing)",
          "Side-on 2.5D rail with depth parallax"}},
    };
    return pools;
}

// The urban rows repeat palettes from racing, war and fight. They are separate copies of the text,
// so rewording one leaves the other as it was.
const GenrePools &dnaColorPools()
{
    static const GenrePools pools{
        {"racing",
         {"Wet asphalt black + sodium orange streaks", "Desert heat: bleached sand, chrome, one red livery",
          "Alpine dawn: cold blue, white snow walls, amber lights", "Rainy neon district: teal signage on ink",
          "Sunset coast: peach sky, teal sea, black tarmac"}},
        {"war",
         {"Dust and olive with tracer orange only", "Snow grey + muzzle flash white",
          "Jungle green haze with red smoke markers", "Burnt city ochre + ash"}},
        {"fight",
         {"Dojo wood + paper lanterns + one crimson banner", "Underground club purple-free: black, acid green",
          "Rooftop dusk: rust sky, steel railings", "Temple stone grey + gold leaf"}},
        {"flight",
         {"High-altitude cobalt + white contrails", "Nebula teal + deep space black",
          "Storm front grey with lightning white", "Golden canyon light on red rock"}},
        {"platformer",
         {"Meadow green + sky blue + cherry red pickups", "Cavern indigo with crystal cyan glow",
          "Autumn forest amber + moss", "Cloud kingdom white + pastel gold"}},
        {"arena",
         {"Floodlit concrete + hazard stripes", "Lava glow on obsidian", "Holographic blue grid on black"}},
        {"urban",
         {"Rainy neon district: teal signage on ink", "Wet asphalt black + sodium orange streaks",
          "Burnt city ochre + ash", "Rooftop dusk: rust sky, steel railings"}},
    };
    return pools;
}

// Urban is again a blend, with one row each from war, racing, fight and platformer. A brief that
// matches no genre thus still gets a concrete surface to work with.
const GenrePools &dnaMaterialPools()
{
    static const GenrePools pools{
        {"racing",
         {"Clear-coat car paint with real reflections", "Rubber-marked asphalt and painted kerbs",
          "Carbon fibre weave on aero parts", "Dusty gravel and chipped concrete barriers"}},
        {"war",
         {"Worn steel, chipped paint, canvas straps", "Sandbags, splintered wood, rebar",
          "Mud-caked armour plates", "Scorched brick and broken glass"}},
        {"fight",
         {"Taped gloves, sweat sheen, worn canvas", "Polished temple stone and silk",
          "Rusted cage mesh and concrete"}},
        {"flight",
         {"Brushed aluminium hull panels", "Glowing engine glass and heat haze", "Weathered camouflage paint"}},
        {"platformer",
         {"Forest damp bark, moss, no cone trees", "Glossy toy plastic with soft bevels",
          "Chalky cliffs and crystal shards"}},
        {"arena",
         {"Scuffed metal floor plates", "Energy shield glass", "Volcanic rock with glowing seams"}},
        {"urban",
         {"Worn steel, chipped paint, canvas straps", "Rubber-marked asphalt and painted kerbs",
          "Rusted cage mesh and concrete", "Forest damp bark, moss, no cone trees"}},
    };
    return pools;
}

// Urban borrows three rows here, one each from racing, war and fight. A new genre needs an entry
// in each of these tables; where it lacks one, dnaGenreRows quietly serves the urban rows and the
// record mixes two genres.
const GenrePools &dnaSignaturePools()
{
    static const GenrePools pools{
        {"racing",
         {"A HUD numeral cut unique to this game", "Tyre smoke that takes the livery colour",
          "A rival car with a name and a look", "Speed lines that bend with the road",
          "A finish gate built from local landmarks"}},
        {"war",
         {"A squad emblem stencilled on every surface", "Tracer colours that identify factions",
          "A radio voice with a recurring call sign", "Kill-cam replaced by a tactical map sting"}},
        {"fight",
         {"A finishing move with its own camera cut", "Round cards painted like fight posters",
          "Crowd reacting in the background", "A hit spark shape unique to each fighter"}},
        {"flight",
         {"Contrails drawn in the ship's colour", "A cockpit charm that sways with g-force",
          "Radar rings that pulse on lock-on"}},
        {"platformer",
         {"A collectible that lights the path behind you", "A companion creature that reacts to jumps",
          "Checkpoints shaped like the hero's home"}},
        {"arena",
         {"Wave counters carved into the arena wall", "An announcer banner in the display face",
          "Enemies that shatter into the arena's colour"}},
        {"urban",
         {"A HUD numeral cut unique to this game", "A squad emblem stencilled on every surface",
          "A finishing move with its own camera cut"}},
    };
    return pools;
}

// Read twice for one 3D record, for the opening of imageryPremise and for authorWorld. The salts
// differ, so the two may name different places; with the three war rows they can also coincide.
const GenrePools &dnaWorldPools()
{
    static const GenrePools pools{
        {"racing",
         {"a canyon run with wind-carved arches", "a coastal highway with tunnels through the cliffs",
          "a night city loop under elevated rails", "a mountain pass with hairpins and snow walls",
          "a harbour circuit between container stacks"}},
        {"war",
         {"a ruined border town with a river crossing", "a snowbound forest outpost", "a desert airfield at dusk"}},
        {"fight",
         {"a rooftop ring above a night market", "a temple courtyard with falling leaves",
          "an underground garage with a chain-link ring"}},
        {"flight",
         {"a canyon run with wind-carved arches", "an asteroid belt around a ringed planet",
          "a sea of clouds with floating islands"}},
        {"platformer",
         {"a treetop village linked by rope bridges", "a crystal cave with rising water",
          "a clockwork tower climbing into the sky"}},
        {"arena",
         {"a floodlit colosseum of concrete", "a volcanic crater with lava moats", "a holographic training deck"}},
        {"urban",
         {"a night city loop under elevated rails", "a ruined border town with a river crossing",
          "an underground garage with a chain-link ring", "a rain-soaked market street with neon signs"}},
    };
    return pools;
}

// Rows are noun phrases that become authorHero unchanged. The hero is picked without regard to the
// world or the camera, so each one has to suit any row its genre has in those tables.
const GenrePools &dnaHeroPools()
{
    static const GenrePools pools{
        {"racing",
         {"a low wedge supercar with a split rear wing", "a boxy rally hatch with roof lights",
          "a long-nose grand tourer with side exhausts", "a stubby kart with an oversized engine"}},
        {"war",
         {"a squad leader in layered field gear", "a light recon buggy with a roll cage",
          "a heavy gunner with a shield plate"}},
        {"fight",
         {"a wiry brawler with taped fists", "a tall monk in a split robe", "a masked street fighter in a hoodie"}},
        {"flight",
         {"a delta-wing interceptor with tip thrusters", "a twin-boom cargo hauler", "a nimble canard fighter"}},
        {"platformer",
         {"a round fox courier with a satchel", "a small robot with spring legs", "a caped kid with a lantern"}},
        {"arena",
         {"a hover tank with a turret ring", "a mech pilot in a bulky suit", "a blade runner with energy skates"}},
        {"urban",
         {"a wiry brawler with taped fists", "a low wedge supercar with a split rear wing",
          "a squad leader in layered field gear", "a courier on a fixed-gear bike"}},
    };
    return pools;
}

// The rows name their genre in the text because they are merged into the longer chrome string. Two
// rows per genre means the lowest bit of the mixed value decides.
const GenrePools &dnaHudPools()
{
    static const GenrePools pools{
        {"racing",
         {"Racing: speed dial bottom-right, lap and position top-left", "Racing: minimal ribbon with gap to leader"}},
        {"war",
         {"War: ammo and health bottom corners, compass strip top", "War: squad status cards on the left edge"}},
        {"fight",
         {"Fight: dual bars, round pips, 48dp rematch", "Fight: portrait plates with super meters underneath"}},
        {"flight",
         {"Flight: horizon ladder and throttle bar", "Flight: target brackets and missile count only"}},
        {"platformer",
         {"Platformer: lives and collectibles top-left, nothing else", "Platformer: a diegetic counter on the hero's pack"}},
        {"arena",
         {"Arena: wave number top-centre, health ring round the player", "Arena: score and multiplier on the floor"}},
        {"urban",
         {"Urban: mini-map corner, objective line at the top", "Urban: phone-style overlay for missions"}},
    };
    return pools;
}

// Each row sets the title and the pause screen together, so the two keep one theme. Joined to the
// HUD row under another salt, the two rows per genre give four possible chrome texts.
const GenrePools &dnaTitlePools()
{
    static const GenrePools pools{
        {"racing",
         {"Title is RACE over the live grid — pause is a pit board, never a Drawer",
          "Title sits on the car's windscreen — pause is the dash screen"}},
        {"war",
         {"Title is DEPLOY over the live map — pause is a field radio, never a Drawer",
          "Title stencilled on a crate — pause is the squad briefing board"}},
        {"fight",
         {"Title is FIGHT over the live ring — pause is a corner towel card, never a Drawer",
          "Title on a fight poster — pause is the referee's card"}},
        {"flight",
         {"Title is LAUNCH over the live hangar — pause is the cockpit MFD, never a Drawer",
          "Title painted on the hull — pause is the flight log"}},
        {"platformer",
         {"Title is JUMP over the live level — pause is a storybook page, never a Drawer",
          "Title carved in the first ledge — pause is the hero's map"}},
        {"arena",
         {"Title is WAVE over the live arena — pause is arcade bezel, never a Drawer",
          "Title on the arena scoreboard — pause is the announcer booth"}},
        {"urban",
         {"Title is GO over the live street — pause is a phone screen, never a Drawer",
          "Title sprayed on a wall — pause is a shop shutter"}},
    };
    return pools;
}

// Long rows are split over two source lines, and the compiler joins neighbouring literals that
// have no comma between them. A comma added inside such a row would make two rows out of it, which
// changes the count and so the picks for that genre.
const GenrePools &dnaTitleLayoutPools()
{
    static const GenrePools pools{
        {"racing",
         {"layout topStart, markShape slash, glowKind none, typeAlign start, italic condensed wordmark, markIcon speed",
          "layout bottomWeighted, markShape diamond, glowKind radial, typeAlign center, wide extended wordmark, "
          "markIcon flag",
          "layout centered, markShape none, glowKind vignette, typeAlign center, chrome outline wordmark",
          "layout topStart, markShape roundedSquare, glowKind radial, typeAlign start, stacked heavy wordmark, "
          "markIcon sports_motorsports"}},
        {"war",
         {"layout bottomWeighted, markShape none, glowKind vignette, typeAlign start, stencil wordmark",
          "layout centered, markShape diamond, glowKind none, typeAlign center, distressed serif wordmark, "
          "markIcon shield",
          "layout topStart, markShape slash, glowKind radial, typeAlign start, condensed caps wordmark, "
          "markIcon military_tech"}},
        {"fight",
         {"layout centered, markShape slash, glowKind radial, typeAlign center, brush-stroke wordmark, "
          "markIcon sports_mma",
          "layout bottomWeighted, markShape roundedSquare, glowKind vignette, typeAlign end, poster block wordmark",
          "layout topStart, markShape none, glowKind none, typeAlign start, slanted heavy wordmark"}},
        {"flight",
         {"layout centered, markShape diamond, glowKind radial, typeAlign center, spaced thin wordmark, "
          "markIcon flight",
          "layout topStart, markShape slash, glowKind vignette, typeAlign start, italic wide wordmark",
          "layout bottomWeighted, markShape none, glowKind radial, typeAlign center, stencil-cut wordmark, "
          "markIcon rocket_launch"}},
        {"platformer",
         {"layout centered, markShape roundedSquare, glowKind radial, typeAlign center, bouncy rounded wordmark, "
          "markIcon star",
          "layout topStart, markShape none, glowKind none, typeAlign start, hand-lettered wordmark",
          "layout bottomWeighted, markShape diamond, glowKind vignette, typeAlign center, carved wood wordmark"}},
        {"arena",
         {"layout centered, markShape diamond, glowKind radial, typeAlign center, neon tube wordmark, "
          "markIcon bolt",
          "layout bottomWeighted, markShape slash, glowKind vignette, typeAlign end, blocky arcade wordmark",
          "layout topStart, markShape roundedSquare, glowKind none, typeAlign start, segmented display wordmark"}},
        {"urban",
         {"layout topStart, markShape slash, glowKind none, typeAlign start, italic condensed wordmark, markIcon speed",
          "layout bottomWeighted, markShape none, glowKind vignette, typeAlign start, stencil wordmark",
          "layout centered, markShape slash, glowKind radial, typeAlign center, brush-stroke wordmark, "
          "markIcon sports_mma",
          "layout topStart, markShape roundedSquare, glowKind none, typeAlign start, spray-paint wordmark"}},
    };
    return pools;
}

// Ends with a comma and a space because dnaBuildStaticWeb appends the closing clause, which
// differs between basic and other pages.
const QString kDnaStaticWebAntiClone = QStringLiteral(
    "Not a template, not another project's skin, not Inter+slate SaaS, not purple mesh, not three equal feature "
    "cards, not cream+terracotta hospitality default, ");

// The basic pick used by the builders. The pool must not be empty, since its size is the divisor;
// a one-row pool would return that row for any seed.
QString dnaPickRow(const DnaPool &pool, uint32_t seed, uint32_t salt)
{
    // The remainder is taken in unsigned arithmetic and only then cast to int. Casting the mixed
    // value first would make values from 0x80000000 upwards negative, and so the index too.
    return pool.at(int(AiUniquenessDnaHelper::mix(seed, salt) % uint32_t(pool.size())));
}

// Expects a brief already in lower case, as forProject prepares it, because the pattern is
// case-sensitive.
bool dnaIsHospitalityBrief(const QString &brief)
{
    // Static, so the pattern is built once. The words match as parts of longer ones too, which
    // lets plurals such as "hotels" and "restaurants" count.
    static const QRegularExpression hospitality(
        QStringLiteral("restaurant|hotel|bakery|cafe|spa|wellness|nutrition|dietitian|clinic|hospitality"));
    return hospitality.match(brief).hasMatch();
}

// Reads dna.seed, so the seed must be set before a builder runs. It sets both faces from one pair
// and never mixes a display face with another pair's body face.
void dnaPickTypefaces(AiUniquenessDna &dna, const QString &brief)
{
    const auto &pool = dnaTypefacePool();
    const uint32_t size = uint32_t(pool.size());
    const uint32_t start = AiUniquenessDnaHelper::mix(dna.seed, saltType) % size;
    const bool hospitality = dnaIsHospitalityBrief(brief);
    // Walks forward from the seeded start and wraps at the end, so each pair is tried at most
    // once. The walk uses no further hashing, which keeps the result repeatable.
    for (uint32_t step = 0; step < size; ++step) {
        const auto &[display, body] = pool.at(int((start + step) % size));
        // Fraunces sits at index 0, so a hospitality brief that starts there moves on to index 1
        // and gets Playfair Display with Outfit. For such briefs that pair is reached from two
        // start positions out of twenty, the others from one.
        if (hospitality && display == QLatin1String("Fraunces"))
            continue;
        if (display == QLatin1String("Inter") && body == QLatin1String("Inter"))
            continue;
        dna.typeDisplay = display;
        dna.typeBody = body;
        return;
    }
    dna.typeDisplay = pool.at(int(start)).first;
    dna.typeBody = pool.at(int(start)).second;
}

// Starts at the same row that dnaPickRow would give for saltColor and steps forward, with
// wrap-around, past a row it refuses. The cinematic builder calls dnaPickRow on this pool
// directly.
QString dnaPickWebColorAvoiding(uint32_t seed, const QString &brief)
{
    const uint32_t size = uint32_t(kDnaWebColor.size());
    const uint32_t start = AiUniquenessDnaHelper::mix(seed, saltColor) % size;
    const bool hospitality = dnaIsHospitalityBrief(brief);
    for (uint32_t step = 0; step < size; ++step) {
        const QString &row = kDnaWebColor.at(int((start + step) % size));
        if (hospitality && row.contains(QLatin1String("cream linen")))
            continue;
        return row;
    }
    return kDnaWebColor.at(int(start));
}

// The basic flag changes three things: the layout pool, the chrome pool and the end of antiClone.
// Colour, material, signature and imagery come from the same pools either way.
void dnaBuildStaticWeb(AiUniquenessDna &dna, const QString &brief, bool basic)
{
    dna.layout = dnaPickRow(basic ? kDnaBasicLayout : kDnaPremiumLayout, dna.seed, saltLayout);
    dnaPickTypefaces(dna, brief);
    dna.colorWorld = dnaPickWebColorAvoiding(dna.seed, brief);
    dna.material = dnaPickRow(kDnaWebMaterial, dna.seed, saltMaterial);
    dna.signature = dnaPickRow(kDnaWebSignature, dna.seed, saltSignature);
    dna.imageryPremise = dnaPickRow(kDnaWebImagery, dna.seed, saltImagery);
    dna.chrome = dnaPickRow(basic ? kDnaBasicChrome : kDnaPremiumChrome, dna.seed, saltChrome);
    // Each ending rules out the habits of the neighbouring kind of page: basic pages are told to
    // avoid premium scroll effects, the others to avoid plain fade-ups, and both to avoid the
    // cinematic fly-through.
    dna.antiClone = kDnaStaticWebAntiClone
        + (basic ? QStringLiteral("not Premium pin/hscroll theater, not a scroll-world fly-through")
                 : QStringLiteral("not fade-up-only motion, not a scroll-world fly-through"));
}

// Mixes its own layout and imagery pools with the general web pools for colour, material and
// signature. The brief matters only for the typefaces here.
void dnaBuildCinematicWeb(AiUniquenessDna &dna, const QString &brief)
{
    dna.layout = dnaPickRow(kDnaCinematicLayout, dna.seed, saltLayout);
    dnaPickTypefaces(dna, brief);
    dna.colorWorld = dnaPickRow(kDnaWebColor, dna.seed, saltColor);
    dna.material = dnaPickRow(kDnaWebMaterial, dna.seed, saltMaterial);
    dna.signature = dnaPickRow(kDnaWebSignature, dna.seed, saltSignature);
    dna.imageryPremise = dnaPickRow(kDnaCinematicImagery, dna.seed, saltImagery);
    // Fixed text with no pick, so cinematic projects share the same chrome whatever their seed.
    dna.chrome = QStringLiteral("Light overlay chrome only — scrub engine owns the flight");
    dna.antiClone = QStringLiteral(
        "Not slow pan-and-zoom slideshow stills, not Premium pin chapters, not a generic luxury still set, "
        "not identical scene lighting to another property");
}

// Follows the same order of fields as the web builders but reads app pools throughout, apart from
// the typefaces, which come from the one list that all families share.
void dnaBuildFlutterApp(AiUniquenessDna &dna, const QString &brief)
{
    dna.layout = dnaPickRow(kDnaAppShell, dna.seed, saltLayout);
    dnaPickTypefaces(dna, brief);
    dna.colorWorld = dnaPickRow(kDnaAppColor, dna.seed, saltColor);
    dna.material = dnaPickRow(kDnaAppMaterial, dna.seed, saltMaterial);
    dna.signature = dnaPickRow(kDnaAppSignature, dna.seed, saltSignature);
    dna.imageryPremise = dnaPickRow(kDnaAppEmptyState, dna.seed, saltImagery);
    dna.chrome = dnaPickRow(kDnaAppChrome, dna.seed, saltChrome);
    dna.antiClone = QStringLiteral(
        "Not Material purple seed, not scaffold teal CustomColors, not Inter-only brand, not a marketing landing "
        "inside app chrome, not three equal Cards as Home");
}

// The brief affects only the typefaces; the other picks depend on the seed alone.
void dnaBuild2dGame(AiUniquenessDna &dna, const QString &brief)
{
    dna.layout = dnaPickRow(kDna2dLayout, dna.seed, saltLayout);
    dnaPickTypefaces(dna, brief);
    dna.colorWorld = dnaPickRow(kDna2dColor, dna.seed, saltColor);
    dna.material = dnaPickRow(kDna2dArtStyle, dna.seed, saltMaterial);
    dna.signature = dnaPickRow(kDna2dSignature, dna.seed, saltSignature);
    dna.imageryPremise = dnaPickRow(kDna2dImagery, dna.seed, saltImagery);
    // Quotes dna.material, so the art style must be assigned before this statement; otherwise the
    // brackets at the end would be empty. The text reads: HUD row, "; ", title rule, "; ", then
    // the closing note with the art style.
    dna.chrome = dnaPickRow(kDna2dHud, dna.seed, saltChrome) + QStringLiteral("; ")
        + dnaPickRow(kDna2dTitleRule, dna.seed, saltHeroOrTitleRule)
        + QStringLiteral("; pause/title wear the same art language as the board (") + dna.material
        + QStringLiteral(")");
    dna.antiClone = QStringLiteral(
        "Not a web family skin, not Material purple HUD, not SaaS three-card home, not a colored rectangle "
        "playfield with emoji icons, not an identical HUD to another title, not a Flutter App (no NavigationBar / "
        "ListTile / Drawer home)");
}

// The only builder that fills the four author fields. All genre tables are read with one genre, so
// the camera, world, hero and HUD of a record belong to the same kind of game even though their
// rows are picked separately.
void dnaBuild3dGame(AiUniquenessDna &dna, const QString &brief)
{
    // Worked out once and reused below. Words in the brief can thus swap whole pools while the
    // seed stays the same.
    const QString genre = Ai3dKitCatalog::genreForBrief(brief);
    dna.layout = dnaPickRow(dnaGenreRows(dnaCameraPools(), genre), dna.seed, saltLayout);
    dnaPickTypefaces(dna, brief);
    dna.colorWorld = dnaPickRow(dnaGenreRows(dnaColorPools(), genre), dna.seed, saltColor);
    dna.material = dnaPickRow(dnaGenreRows(dnaMaterialPools(), genre), dna.seed, saltMaterial);
    dna.signature = dnaPickRow(dnaGenreRows(dnaSignaturePools(), genre), dna.seed, saltSignature);
    // Must come before imageryPremise, which ends with this text. The later author fields are not
    // read by anything else here and could move freely.
    dna.authorSky = dnaPickRow(kDnaSky, dna.seed, saltSky);
    dna.imageryPremise =
        dnaPickRow(dnaGenreRows(dnaWorldPools(), genre), dna.seed, saltImagery) + QStringLiteral("; ") + dna.authorSky;
    dna.chrome = dnaPickRow(dnaGenreRows(dnaHudPools(), genre), dna.seed, saltChrome) + QStringLiteral("; ")
        + dnaPickRow(dnaGenreRows(dnaTitlePools(), genre), dna.seed, saltTitle3d);
    dna.antiClone = QStringLiteral(
        "Not Khronos CarConcept + collision-world + venice_sunset as a default trio, not a box-world, not "
        "toy-style heroes from free low-poly asset kits, not lofted CarMeshHelper, not licensed IP meshes, not "
        "wheels stuck left, not a T-pose, not the same hero as another title from this prompt, not a Flutter App "
        "shell (no NavigationBar / ListTile / Drawer over the scene), not the same hero and world as another 3D "
        "title from this prompt");
    dna.authorHero = dnaPickRow(dnaGenreRows(dnaHeroPools(), genre), dna.seed, saltHeroOrTitleRule);
    // A second pick from the world pool. In the racing list, for example, imageryPremise may speak
    // of a canyon run while authorWorld names the harbour circuit.
    dna.authorWorld = dnaPickRow(dnaGenreRows(dnaWorldPools(), genre), dna.seed, saltAuthorWorld);
    dna.authorTitle = dnaPickRow(dnaGenreRows(dnaTitleLayoutPools(), genre), dna.seed, saltTitleLayout);
}

} // namespace

// ordered_json keeps keys in the order they are added, so the output starts with the seed and ends
// with lockedFromRequest, and equal records give equal text. The flag is passed straight through
// and has no effect on the other keys.
nlohmann::ordered_json AiUniquenessDna::toJson(bool lockedFromRequest) const
{
    nlohmann::ordered_json json;
    json["seed"] = seed;
    // These keys are written even when the field is empty, so a reader can count on finding them.
    // The pairs hold pointers to the members, not copies, and are used only within this call.
    const std::pair<const char *, const QString *> always[] = {
        {"layout", &layout},     {"typeDisplay", &typeDisplay},       {"typeBody", &typeBody},
        {"colorWorld", &colorWorld}, {"material", &material},         {"signature", &signature},
        {"imageryPremise", &imageryPremise}, {"chrome", &chrome},     {"antiClone", &antiClone},
    };
    for (const auto &[key, value] : always)
        json[key] = value->toStdString();
    // Only the 3D builder sets these. Leaving out the empty ones means web, app and 2D records
    // carry no author keys at all, not blank ones.
    const std::pair<const char *, const QString *> authored[] = {
        {"authorHero", &authorHero}, {"authorWorld", &authorWorld}, {"authorSky", &authorSky},
        {"authorTitle", &authorTitle}};
    for (const auto &[key, value] : authored) {
        if (!value->isEmpty())
            json[key] = value->toStdString();
    }
    json["lockedFromRequest"] = lockedFromRequest;
    return json;
}

// FNV-1a in 32 bits, taken over UTF-16 units where the usual form takes bytes. For text within the
// Latin-1 range this equals the hash of its Latin-1 bytes: "a" gives 0xE40C292C. Qt's own qHash
// would not do here, because by default its seed can vary between runs and the design has to stay
// the same.
uint32_t AiUniquenessDnaHelper::seedOf(const QString &key)
{
    uint32_t hash = 0x811C9DC5u;
    for (const QChar unit : key) {
        // XOR comes before the multiplication; that order is what makes it FNV-1a and not FNV-1.
        // Swapping the two lines would give nearly every project a new seed. The product wraps
        // modulo 2^32, which is well defined for unsigned types.
        hash ^= uint32_t(unit.unicode());
        hash *= 0x01000193u;
    }
    return hash;
}

// Gives each salt its own well-spread value from one seed. The steps can all be undone, since the
// multipliers are odd, so for one seed two different salts never give the same value; the picks
// can still coincide after the remainder is taken.
uint32_t AiUniquenessDnaHelper::mix(uint32_t seed, uint32_t salt)
{
    // Seed 0 with salt 1 starts at 0x9E3779B9 and with salt 2 at 0x3C6EF372, the wrapped double.
    // Neighbouring salts thus begin far apart, not one unit from each other.
    uint32_t x = seed + salt * 0x9E3779B9u;
    // The shifts bring high bits down and the multiplications carry low bits up. This matters
    // because the pools are small: for a four-row pool only the lowest two bits of the result
    // count.
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// The same arguments give the same record, so a caller can rebuild it at will. With a project id,
// renaming keeps the seed, but the words still steer the brief: adding "rally" to a 3D project
// with no other genre word moves it from the urban rows to the racing ones.
AiUniquenessDna AiUniquenessDnaHelper::forProject(const QString &projectTypeId, const QString &projectId,
                                                  const QString &name, const QString &description,
                                                  const QString &lockBrief)
{
    // The id of the resolved type, not the argument, goes into the seed and the tests below, so
    // ids that resolve to the same type share their results.
    const ProjectType &type = ProjectType::fromId(projectTypeId);
    const QString typeId = type.id;
    const QString trimmedName = name.trimmed();
    const QString trimmedDescription = description.trimmed();
    const QString trimmedId = projectId.trimmed();
    // Placed between the parts of the hashed key so that their borders count. Without it, name
    // "ab" with description "c" would hash like name "a" with description "bc".
    const QChar unitSeparator(0x1F);

    AiUniquenessDna dna;
    // A project id replaces name and description in the key, which keeps the seed steady while
    // those are edited. It also means a draft hashed without an id generally gets another design
    // once it has one. The type is in both forms, so changing the type changes the key.
    dna.seed = seedOf(trimmedId.isEmpty()
                          ? trimmedName + unitSeparator + trimmedDescription + unitSeparator + typeId
                          : typeId + unitSeparator + trimmedId);
    QString brief = trimmedName + QLatin1Char(' ') + trimmedDescription;
    // With no id, name or description the join above leaves a lone space; clearing it makes the
    // brief truly empty unless lockBrief adds words.
    if (trimmedId.isEmpty() && trimmedName.isEmpty() && trimmedDescription.isEmpty())
        brief.clear();
    // Joins the brief but not the seed: it can change the genre or set off the hospitality rule,
    // yet it does not move the start position of any pick.
    if (!lockBrief.trimmed().isEmpty())
        brief += QLatin1Char(' ') + lockBrief.trimmed();
    // Needed by dnaIsHospitalityBrief, which matches lower-case words only. It comes after
    // lockBrief is added so that this text is covered as well.
    brief = brief.toLower();

    // The order runs from the narrowest test to the widest: the 3D id, then any Flutter game, then
    // any Flutter project. With isFlutter first, a game that also sets it would be given an app
    // shell. A type that fits no test ends up as a static web page, with the basic pools only for
    // "web_basic".
    if (typeId == QLatin1String("flutter_game_3d"))
        dnaBuild3dGame(dna, brief);
    else if (type.isFlutterGame())
        dnaBuild2dGame(dna, brief);
    else if (type.isFlutter)
        dnaBuildFlutterApp(dna, brief);
    else if (typeId == QLatin1String("web_scroll"))
        dnaBuildCinematicWeb(dna, brief);
    else
        dnaBuildStaticWeb(dna, brief, typeId == QLatin1String("web_basic"));
    return dna;
}

// Returns the first genre in list order with a matching word, whatever the word's position in the
// brief or the number of matches for other genres.
QString Ai3dKitCatalog::genreForBrief(const QString &brief)
{
    // The order settles mixed briefs: "space shooter" becomes war because "shooter" is tested
    // before "space", and "tank race" becomes racing. The \b marks demand whole words, so "warm"
    // is not war and "jumping" is not platformer. A new word should be checked against the genres
    // above it, which win.
    static const QList<std::pair<QString, QRegularExpression>> genres{
        {"racing", QRegularExpression(QStringLiteral(
                       "\\b(race|races|racer|racers|racing|rally|highway|asphalt|need[\\s-]?for[\\s-]?speed|"
                       "needforspeed|nfs|drift|drifting|nitro|kart|supercar|supercars|hypercar|hypercars)\\b"))},
        {"war", QRegularExpression(QStringLiteral(
                    "\\b(war|ww2|wwii|fps|tps|shooter|soldier|military|battlefield|gunplay|rifle|tank)\\b"))},
        {"fight", QRegularExpression(QStringLiteral(
                      "\\b(fight|fighting|brawler|boxing|martial|melee|versus|kung[\\s-]?fu|street[\\s-]?fighter)\\b"))},
        {"platformer", QRegularExpression(QStringLiteral("\\b(platform|platformer|jump)\\b"))},
        {"flight", QRegularExpression(QStringLiteral("\\b(flight|space|ship|starfighter)\\b"))},
        {"arena", QRegularExpression(QStringLiteral("\\b(arena|horde|wave)\\b"))},
        {"board", QRegularExpression(QStringLiteral("\\b(board|chess|checkers|tabletop|mahjong|backgammon)\\b"))},
    };
    // Lets callers pass text in any case; the brief from forProject is already in lower case and
    // passes through unchanged.
    const QString lower = brief.toLower();
    for (const auto &[genre, pattern] : genres) {
        if (pattern.match(lower).hasMatch())
            return genre;
    }
    // Also the result for an empty brief. The name must stay equal to the key that dnaGenreRows
    // falls back to.
    return QStringLiteral("urban");
}

} // namespace orvane
