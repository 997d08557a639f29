/*
 * Holds a fixed table of countries with their ISO codes, names and dial codes, and answers lookups
 * over it. all() turns the raw rows into Qt strings once, and the other lookups read that list or
 * the hash built from it. Going from an ISO code to a country is a plain hash lookup, but dial
 * codes are not unique, so the way back from one needs the tie-breaking rules in resolveIsoCode().
 */
#include "app/account/country_dial_codes.h"

#include <QHash>

#include <array>

namespace orvane {

namespace {

// Plain pointers to literals, so the table can be constexpr. Names are UTF-16 because some have
// letters outside ASCII, such as Curaçao; the other two columns are plain ASCII.
struct CountryRow {
    const char *iso;
    const char16_t *name;
    const char *dial;
};

// Row order matters: all() keeps it, so it is the order of the picker's list, and resolveIsoCode()
// can fall back on the first of several matches. Rows go by the character codes of their names,
// which puts accented letters after plain ones: Côte d'Ivoire follows Czechia, and Åland Islands
// comes last. ISO codes must be upper case and unique, since byIso() upper-cases its argument and
// a repeated key would replace the earlier entry in the hash.
constexpr CountryRow kCountryRows[] = {
    {"AF", u"Afghanistan", "+93"},
    {"AL", u"Albania", "+355"},
    {"DZ", u"Algeria", "+213"},
    {"AS", u"American Samoa", "+1"},
    {"AD", u"Andorra", "+376"},
    {"AO", u"Angola", "+244"},
    {"AI", u"Anguilla", "+1"},
    {"AG", u"Antigua and Barbuda", "+1"},
    {"AR", u"Argentina", "+54"},
    {"AM", u"Armenia", "+374"},
    {"AW", u"Aruba", "+297"},
    {"AU", u"Australia", "+61"},
    {"AT", u"Austria", "+43"},
    {"AZ", u"Azerbaijan", "+994"},
    {"BS", u"Bahamas", "+1"},
    {"BH", u"Bahrain", "+973"},
    {"BD", u"Bangladesh", "+880"},
    {"BB", u"Barbados", "+1"},
    {"BY", u"Belarus", "+375"},
    {"BE", u"Belgium", "+32"},
    {"BZ", u"Belize", "+501"},
    {"BJ", u"Benin", "+229"},
    {"BM", u"Bermuda", "+1"},
    {"BT", u"Bhutan", "+975"},
    {"BO", u"Bolivia", "+591"},
    {"BA", u"Bosnia and Herzegovina", "+387"},
    {"BW", u"Botswana", "+267"},
    {"BR", u"Brazil", "+55"},
    {"VG", u"British Virgin Islands", "+1"},
    {"BN", u"Brunei", "+673"},
    {"BG", u"Bulgaria", "+359"},
    {"BF", u"Burkina Faso", "+226"},
    {"BI", u"Burundi", "+257"},
    {"KH", u"Cambodia", "+855"},
    {"CM", u"Cameroon", "+237"},
    {"CA", u"Canada", "+1"},
    {"CV", u"Cape Verde", "+238"},
    {"BQ", u"Caribbean Netherlands", "+599"},
    {"KY", u"Cayman Islands", "+1"},
    {"CF", u"Central African Republic", "+236"},
    {"TD", u"Chad", "+235"},
    {"CL", u"Chile", "+56"},
    {"CN", u"China", "+86"},
    {"CO", u"Colombia", "+57"},
    {"KM", u"Comoros", "+269"},
    {"CG", u"Congo", "+242"},
    {"CD", u"Congo (DRC)", "+243"},
    {"CK", u"Cook Islands", "+682"},
    {"CR", u"Costa Rica", "+506"},
    {"HR", u"Croatia", "+385"},
    {"CU", u"Cuba", "+53"},
    {"CW", u"Curaçao", "+599"},
    {"CY", u"Cyprus", "+357"},
    {"CZ", u"Czechia", "+420"},
    {"CI", u"Côte d'Ivoire", "+225"},
    {"DK", u"Denmark", "+45"},
    {"DJ", u"Djibouti", "+253"},
    {"DM", u"Dominica", "+1"},
    {"DO", u"Dominican Republic", "+1"},
    {"EC", u"Ecuador", "+593"},
    {"EG", u"Egypt", "+20"},
    {"SV", u"El Salvador", "+503"},
    {"GQ", u"Equatorial Guinea", "+240"},
    {"ER", u"Eritrea", "+291"},
    {"EE", u"Estonia", "+372"},
    {"SZ", u"Eswatini", "+268"},
    {"ET", u"Ethiopia", "+251"},
    {"FO", u"Faroe Islands", "+298"},
    {"FJ", u"Fiji", "+679"},
    {"FI", u"Finland", "+358"},
    {"FR", u"France", "+33"},
    {"GF", u"French Guiana", "+594"},
    {"PF", u"French Polynesia", "+689"},
    {"GA", u"Gabon", "+241"},
    {"GM", u"Gambia", "+220"},
    {"GE", u"Georgia", "+995"},
    {"DE", u"Germany", "+49"},
    {"GH", u"Ghana", "+233"},
    {"GI", u"Gibraltar", "+350"},
    {"GR", u"Greece", "+30"},
    {"GL", u"Greenland", "+299"},
    {"GD", u"Grenada", "+1"},
    {"GP", u"Guadeloupe", "+590"},
    {"GU", u"Guam", "+1"},
    {"GT", u"Guatemala", "+502"},
    {"GG", u"Guernsey", "+44"},
    {"GN", u"Guinea", "+224"},
    {"GW", u"Guinea-Bissau", "+245"},
    {"GY", u"Guyana", "+592"},
    {"HT", u"Haiti", "+509"},
    {"HN", u"Honduras", "+504"},
    {"HK", u"Hong Kong", "+852"},
    {"HU", u"Hungary", "+36"},
    {"IS", u"Iceland", "+354"},
    {"IN", u"India", "+91"},
    {"ID", u"Indonesia", "+62"},
    {"IR", u"Iran", "+98"},
    {"IQ", u"Iraq", "+964"},
    {"IE", u"Ireland", "+353"},
    {"IM", u"Isle of Man", "+44"},
    {"IL", u"Israel", "+972"},
    {"IT", u"Italy", "+39"},
    {"JM", u"Jamaica", "+1"},
    {"JP", u"Japan", "+81"},
    {"JE", u"Jersey", "+44"},
    {"JO", u"Jordan", "+962"},
    {"KZ", u"Kazakhstan", "+7"},
    {"KE", u"Kenya", "+254"},
    {"KI", u"Kiribati", "+686"},
    {"XK", u"Kosovo", "+383"},
    {"KW", u"Kuwait", "+965"},
    {"KG", u"Kyrgyzstan", "+996"},
    {"LA", u"Laos", "+856"},
    {"LV", u"Latvia", "+371"},
    {"LB", u"Lebanon", "+961"},
    {"LS", u"Lesotho", "+266"},
    {"LR", u"Liberia", "+231"},
    {"LY", u"Libya", "+218"},
    {"LI", u"Liechtenstein", "+423"},
    {"LT", u"Lithuania", "+370"},
    {"LU", u"Luxembourg", "+352"},
    {"MO", u"Macau", "+853"},
    {"MG", u"Madagascar", "+261"},
    {"MW", u"Malawi", "+265"},
    {"MY", u"Malaysia", "+60"},
    {"MV", u"Maldives", "+960"},
    {"ML", u"Mali", "+223"},
    {"MT", u"Malta", "+356"},
    {"MH", u"Marshall Islands", "+692"},
    {"MQ", u"Martinique", "+596"},
    {"MR", u"Mauritania", "+222"},
    {"MU", u"Mauritius", "+230"},
    {"YT", u"Mayotte", "+262"},
    {"MX", u"Mexico", "+52"},
    {"FM", u"Micronesia", "+691"},
    {"MD", u"Moldova", "+373"},
    {"MC", u"Monaco", "+377"},
    {"MN", u"Mongolia", "+976"},
    {"ME", u"Montenegro", "+382"},
    {"MS", u"Montserrat", "+1"},
    {"MA", u"Morocco", "+212"},
    {"MZ", u"Mozambique", "+258"},
    {"MM", u"Myanmar", "+95"},
    {"NA", u"Namibia", "+264"},
    {"NR", u"Nauru", "+674"},
    {"NP", u"Nepal", "+977"},
    {"NL", u"Netherlands", "+31"},
    {"NC", u"New Caledonia", "+687"},
    {"NZ", u"New Zealand", "+64"},
    {"NI", u"Nicaragua", "+505"},
    {"NE", u"Niger", "+227"},
    {"NG", u"Nigeria", "+234"},
    {"NU", u"Niue", "+683"},
    {"KP", u"North Korea", "+850"},
    {"MK", u"North Macedonia", "+389"},
    {"MP", u"Northern Mariana Islands", "+1"},
    {"NO", u"Norway", "+47"},
    {"OM", u"Oman", "+968"},
    {"PK", u"Pakistan", "+92"},
    {"PW", u"Palau", "+680"},
    {"PS", u"Palestine", "+970"},
    {"PA", u"Panama", "+507"},
    {"PG", u"Papua New Guinea", "+675"},
    {"PY", u"Paraguay", "+595"},
    {"PE", u"Peru", "+51"},
    {"PH", u"Philippines", "+63"},
    {"PL", u"Poland", "+48"},
    {"PT", u"Portugal", "+351"},
    {"PR", u"Puerto Rico", "+1"},
    {"QA", u"Qatar", "+974"},
    {"RO", u"Romania", "+40"},
    {"RU", u"Russia", "+7"},
    {"RW", u"Rwanda", "+250"},
    {"RE", u"Réunion", "+262"},
    {"KN", u"Saint Kitts and Nevis", "+1"},
    {"LC", u"Saint Lucia", "+1"},
    {"VC", u"Saint Vincent and the Grenadines", "+1"},
    {"WS", u"Samoa", "+685"},
    {"SM", u"San Marino", "+378"},
    {"SA", u"Saudi Arabia", "+966"},
    {"SN", u"Senegal", "+221"},
    {"RS", u"Serbia", "+381"},
    {"SC", u"Seychelles", "+248"},
    {"SL", u"Sierra Leone", "+232"},
    {"SG", u"Singapore", "+65"},
    {"SX", u"Sint Maarten", "+1"},
    {"SK", u"Slovakia", "+421"},
    {"SI", u"Slovenia", "+386"},
    {"SB", u"Solomon Islands", "+677"},
    {"SO", u"Somalia", "+252"},
    {"ZA", u"South Africa", "+27"},
    {"KR", u"South Korea", "+82"},
    {"SS", u"South Sudan", "+211"},
    {"ES", u"Spain", "+34"},
    {"LK", u"Sri Lanka", "+94"},
    {"SD", u"Sudan", "+249"},
    {"SR", u"Suriname", "+597"},
    {"SE", u"Sweden", "+46"},
    {"CH", u"Switzerland", "+41"},
    {"SY", u"Syria", "+963"},
    {"ST", u"São Tomé and Príncipe", "+239"},
    {"TW", u"Taiwan", "+886"},
    {"TJ", u"Tajikistan", "+992"},
    {"TZ", u"Tanzania", "+255"},
    {"TH", u"Thailand", "+66"},
    {"TL", u"Timor-Leste", "+670"},
    {"TG", u"Togo", "+228"},
    {"TK", u"Tokelau", "+690"},
    {"TO", u"Tonga", "+676"},
    {"TT", u"Trinidad and Tobago", "+1"},
    {"TN", u"Tunisia", "+216"},
    {"TR", u"Turkey", "+90"},
    {"TM", u"Turkmenistan", "+993"},
    {"TC", u"Turks and Caicos Islands", "+1"},
    {"TV", u"Tuvalu", "+688"},
    {"VI", u"U.S. Virgin Islands", "+1"},
    {"UG", u"Uganda", "+256"},
    {"UA", u"Ukraine", "+380"},
    {"AE", u"United Arab Emirates", "+971"},
    {"GB", u"United Kingdom", "+44"},
    {"US", u"United States", "+1"},
    {"UY", u"Uruguay", "+598"},
    {"UZ", u"Uzbekistan", "+998"},
    {"VU", u"Vanuatu", "+678"},
    {"VA", u"Vatican City", "+39"},
    {"VE", u"Venezuela", "+58"},
    {"VN", u"Vietnam", "+84"},
    {"WF", u"Wallis and Futuna", "+681"},
    {"YE", u"Yemen", "+967"},
    {"ZM", u"Zambia", "+260"},
    {"ZW", u"Zimbabwe", "+263"},
    {"AX", u"Åland Islands", "+358"},
};

// Where several rows share a dial code and nothing else decides.
constexpr std::array<std::pair<const char *, const char *>, 8> kPreferredIsoForDialCode{{
    {"+1", "US"},
    {"+7", "RU"},
    {"+39", "IT"},
    {"+44", "GB"},
    {"+61", "AU"},
    {"+262", "RE"},
    {"+358", "FI"},
    {"+599", "CW"},
}};

// Built on the first call and kept from then on. It depends on all(), so all() must not call back
// into it: re-entering a static that is still being initialised is undefined behaviour.
const QHash<QString, CountryDialCode> &countryIndexByIso()
{
    static const QHash<QString, CountryDialCode> index = [] {
        QHash<QString, CountryDialCode> map;
        for (const CountryDialCode &entry : CountryDialCodes::all())
            map.insert(entry.isoCode, entry);
        return map;
    }();
    return index;
}

} // namespace

// The lambda runs once, on the first call, and C++ makes that initialisation thread-safe. The list
// is not changed afterwards, and copying it is cheap because QList shares its data until one side
// is written to.
const QList<CountryDialCode> &CountryDialCodes::all()
{
    static const QList<CountryDialCode> table = [] {
        QList<CountryDialCode> rows;
        rows.reserve(int(std::size(kCountryRows)));
        for (const CountryRow &row : kCountryRows)
            rows.append({QLatin1String(row.iso), QString::fromUtf16(row.name), QLatin1String(row.dial)});
        return rows;
    }();
    return table;
}

// Case is ignored but spaces are not: "us" finds the United States, " us" finds nothing. The
// result is a copy, independent of the index.
std::optional<CountryDialCode> CountryDialCodes::byIso(const QString &isoCode)
{
    if (isoCode.isEmpty())
        return std::nullopt;
    const auto &index = countryIndexByIso();
    const auto it = index.constFind(isoCode.toUpper());
    if (it == index.cend())
        return std::nullopt;
    return *it;
}

QString CountryDialCodes::dialCodeForIso(const QString &isoCode)
{
    const auto entry = byIso(isoCode);
    return entry ? entry->dialCode : QStringLiteral("+1");
}

// Reduces free text to plus signs and ASCII digits: "(44) 20" becomes "+4420". Missing or blank
// text, or text with no digits such as "abc", gives a bare "+", so the result is never empty and
// resolveIsoCode() can test for a length above 1.
QString CountryDialCodes::normalizeDialCode(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("+");
    QString kept;
    for (const QChar c : trimmed) {
        // isDigit() also accepts the digits of other scripts, which would never equal a dial code
        // in the table, so the range check keeps only 0 to 9.
        if (c.isDigit() && c.unicode() < 128)
            kept.append(c);
        else if (c == QLatin1Char('+'))
            kept.append(c);
    }
    if (!kept.startsWith(QLatin1Char('+')))
        kept.prepend(QLatin1Char('+'));
    return kept;
}

// The dial code outranks the name, which decides only between countries that share a code or when
// the code leads nowhere. So "1" with "canada" gives CA, "+1" with "Germany" gives US, and "+999"
// with "France" gives FR. Names are compared whole, ignoring case and outer spaces.
QString CountryDialCodes::resolveIsoCode(const std::optional<QString> &dialCode, const std::optional<QString> &countryName)
{
    const QString dial = normalizeDialCode(dialCode);
    const QString name = countryName ? countryName->trimmed().toLower() : QString();
    if (dial.size() > 1) {
        QList<CountryDialCode> matches;
        for (const CountryDialCode &entry : all()) {
            // The whole code has to match, so "+4930" finds no row although it begins with
            // Germany's +49.
            if (entry.dialCode == dial)
                matches.append(entry);
        }
        // A code held by one row settles the matter even if the name disagrees: "+49" with
        // "France" is DE.
        if (matches.size() == 1)
            return matches.first().isoCode;
        if (!name.isEmpty()) {
            for (const CountryDialCode &entry : std::as_const(matches)) {
                if (entry.name.toLower() == name)
                    return entry.isoCode;
            }
        }
        // Decides a shared code when no name was given or the name fits none of its rows: "+44"
        // alone matches four rows and gives GB, although Guernsey comes first in the table.
        for (const auto &[code, iso] : kPreferredIsoForDialCode) {
            if (dial == QLatin1String(code))
                return QLatin1String(iso);
        }
        // A shared code without a preferred entry goes to its first row in table order.
        if (!matches.isEmpty())
            return matches.first().isoCode;
    }
    if (name.isEmpty())
        return QStringLiteral("US");
    for (const CountryDialCode &entry : all()) {
        if (entry.name.toLower() == name)
            return entry.isoCode;
    }
    return QStringLiteral("US");
}

// Matches any part of the name, the ISO code or the dial code, so "44" finds both +44 and Angola's
// +244, and "de" finds Germany by its ISO code. A blank search returns the full list, and results
// keep the table order.
QList<CountryDialCode> CountryDialCodes::filterCountries(const QString &search)
{
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return all();
    QString digits;
    for (const QChar c : query) {
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    }
    QList<CountryDialCode> matches;
    for (const CountryDialCode &entry : all()) {
        // The test for empty digits is needed because contains() is true for an empty string;
        // without it a search by letters alone would match every row.
        if (entry.name.toLower().contains(query) || entry.isoCode.toLower().contains(query) ||
            (!digits.isEmpty() && entry.dialCode.contains(digits)))
            matches.append(entry);
    }
    return matches;
}

// Emoji flags are pairs of Unicode regional indicator symbols, which run in the same order as A to
// Z. Adding 127397 takes A (65) to 127462, or U+1F1E6, so "US" becomes U+1F1FA followed by
// U+1F1F8. Only the length is checked: a code that is not two characters long after trimming gives
// an empty string, and paintFlag() then draws no glyph.
QString CountryDialCodes::flagEmoji(const QString &isoCode)
{
    const QString code = isoCode.trimmed().toUpper();
    if (code.size() != 2)
        return QString();
    QString flag;
    for (const QChar c : code) {
        const char32_t point = char32_t(c.unicode()) + 127397;
        // These code points lie above U+FFFF and do not fit in one QChar; fromUcs4() produces a
        // surrogate pair for each, so a flag is four QChars long.
        flag += QString::fromUcs4(&point, 1);
    }
    return flag;
}

} // namespace orvane
