/*
 * Checks how settings, models, adverts and library images are decoded from loosely typed remote
 * JSON, and how the decoded records are then queried. Unusable input does not raise an error: a
 * field falls back to its default, and an entry is dropped or, in some lists, the whole list is.
 * Decoding of objects with many entries depends on the natural key order tested near the top. The
 * tables feed JSON to the decoders and compare records, whose toString() overloads make a mismatch
 * readable; the last test reads records from a script.
 */
#include "JsonLiteral.h"
#include "TestEnvironment.h"

#include "core/AdvertConfiguration.h"
#include "core/ApplicationConfiguration.h"
#include "core/LibraryImage.h"
#include "core/ModelConfigurations.h"
#include "core/RemoteValue.h"
#include "core/ServerEnvironment.h"

#include <QApplication>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <limits>

namespace {

// JSON written with single quotes, which keeps the tables readable.
using TestSupport::json;

QJsonObject object(const char *text)
{
    return json(text).toObject();
}

// Lists the properties of a Q_GADGET as name=value pairs through its meta-object, so a property
// added to the type shows up without a change here. Starting at propertyOffset() leaves out
// inherited ones. QVariant cannot turn lists into a useful text, so string lists are joined and
// other lists shown by their size.
template <typename T> QString describe(const T &value)
{
    QStringList parts;
    const QMetaObject &meta = T::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        const QVariant v = p.readOnGadget(&value);
        QString shown = v.toString();
        if (v.typeId() == QMetaType::QStringList)
            shown = v.toStringList().join(QLatin1Char(','));
        else if (v.typeId() == QMetaType::QVariantList)
            shown = QString::number(v.toList().size()) + QStringLiteral(" items");
        parts << QLatin1String(p.name()) + QLatin1Char('=') + shown;
    }
    return parts.join(QStringLiteral(", "));
}

// Uses the id for both names and leaves the summary empty, since the lookups tested with it depend
// only on id, enabled state and sort order.
ModelConfig model(const QString &id, qint64 sortOrder = 0, bool enabled = true)
{
    return ModelConfig{id, id, id, QString(), enabled, sortOrder};
}

QStringList ids(const QList<ModelConfig> &models)
{
    QStringList out;
    for (const ModelConfig &m : models)
        out << m.id;
    return out;
}

// Gives the advert a non-empty image address made from its title, so that tests need to choose
// only what region matching looks at.
AdvertContent advert(const QString &title, const QStringList &countries)
{
    return AdvertContent{QString(), QStringLiteral("https://img.example/") + title, title,
                         QString(), countries};
}

} // namespace

// QTest finds these overloads through argument-dependent lookup, which searches the namespace of
// the argument's type and would not look into the unnamed namespace above. The result must be
// allocated with new[], as qstrdup() does, because QTest deletes it after printing.
char *toString(const ApplicationConfiguration &c)
{
    return qstrdup(qPrintable(describe(c)));
}
char *toString(const ModelConfig &c)
{
    return qstrdup(qPrintable(describe(c)));
}

class TestRemoteConfigurationTypes : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // Raw values must survive the trip to text and back, and reading is strict: another case, a
    // leading space or an empty text gives no environment rather than the default one.
    void serverEnvironmentSpellings()
    {
        QCOMPARE(allServerEnvironments(),
                 (QList<ServerEnvironment>{ServerEnvironment::Development,
                                           ServerEnvironment::Published, ServerEnvironment::Web}));
        QCOMPARE(defaultServerEnvironment, ServerEnvironment::Web);
        for (ServerEnvironment e : allServerEnvironments())
            QCOMPARE(serverEnvironmentFromRawValue(serverEnvironmentRawValue(e)), e);
        QCOMPARE(serverEnvironmentRawValue(ServerEnvironment::Published),
                 QStringLiteral("Published"));
        QVERIFY(!serverEnvironmentFromRawValue("web"));
        QVERIFY(!serverEnvironmentFromRawValue(" Web"));
        QVERIFY(!serverEnvironmentFromRawValue(""));
    }

    // Numbers are cut toward zero, and text must be an optional sign followed by ASCII digits and
    // nothing else. Whatever does not fit, including values out of range, becomes 0 and is not
    // clamped.
    void intValue_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("whole number") << json("2") << qint64(2);
        QTest::newRow("fraction truncated") << json("2.9") << qint64(2);
        QTest::newRow("negative fraction toward zero") << json("-2.9") << qint64(-2);
        QTest::newRow("text") << json("'2'") << qint64(2);
        QTest::newRow("text with plus") << json("'+2'") << qint64(2);
        QTest::newRow("text with minus") << json("'-17'") << qint64(-17);
        QTest::newRow("text with leading space") << json("' 2'") << qint64(0);
        QTest::newRow("text with trailing space") << json("'2 '") << qint64(0);
        QTest::newRow("text hex") << json("'0x10'") << qint64(0);
        QTest::newRow("text fraction") << json("'2.5'") << qint64(0);
        QTest::newRow("text sign only") << json("'-'") << qint64(0);
        QTest::newRow("text empty") << json("''") << qint64(0);
        // U+0663 is a digit to Unicode, and QChar::isDigit() accepts it, so the row fails if
        // digits are tested that way instead of by ASCII range.
        QTest::newRow("text non-ASCII digit") << QJsonValue(QString(QChar(0x0663))) << qint64(0);
        QTest::newRow("text max") << json("'9223372036854775807'")
                                  << std::numeric_limits<qint64>::max();
        QTest::newRow("text min") << json("'-9223372036854775808'")
                                  << std::numeric_limits<qint64>::min();
        // One above the largest qint64 gives 0, not the maximum, while the two rows above show
        // that both ends of the range are still read.
        QTest::newRow("text beyond range") << json("'9223372036854775808'") << qint64(0);
        // The value has to be read as an integer. As a double it would round up to
        // 9223372036854775808, which is out of range and would give 0.
        QTest::newRow("largest integer")
            << json("9223372036854775807") << std::numeric_limits<qint64>::max();
        // 1e19 lies above the limit of about 9.22e18 and gives 0, while 4e18 below is inside and
        // exact. The range has to be tested before the conversion, since casting a double that
        // does not fit is undefined in C++.
        QTest::newRow("huge number") << json("1e19") << qint64(0);
        QTest::newRow("huge negative number") << json("-1e300") << qint64(0);
        QTest::newRow("big but in range") << json("4e18") << qint64(4000000000000000000);
        // JSON has no spelling for infinity or NaN, so these values are built directly. A NaN
        // fails every ordered comparison, so a range test written as two rejections would let it
        // through.
        QTest::newRow("infinity") << QJsonValue(inf) << qint64(0);
        QTest::newRow("minus infinity") << QJsonValue(-inf) << qint64(0);
        QTest::newRow("not a number")
            << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << qint64(0);
        // A bool is not read as 1 here, although the bool fields of the configurations do accept 1
        // and 0.
        QTest::newRow("bool") << json("true") << qint64(0);
        QTest::newRow("null") << json("null") << qint64(0);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("list") << json("[2]") << qint64(0);
        QTest::newRow("object") << json("{'a':2}") << qint64(0);
    }

    void intValue()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QCOMPARE(RemoteValue::intValue(value), expected);
    }

    // Runs of digits compare by their value and letters without regard to case, so item2 comes
    // before item10 and Ad2 before ad10. The order matters because QJsonObject does not keep the
    // order of the document.
    void naturalKeyOrder()
    {
        QCOMPARE(RemoteValue::naturallyOrderedKeys(object("{'item10':1,'item2':1,'item1':1}")),
                 (QStringList{"item1", "item2", "item10"}));
        QCOMPARE(RemoteValue::naturallyOrderedKeys(object("{'ad10':1,'Ad2':1,'b':1,'AD1':1}")),
                 (QStringList{"AD1", "Ad2", "ad10", "b"}));
        // 010 and 10 have the same value, so a further rule must decide between them; the padded
        // spelling comes first.
        QCOMPARE(RemoteValue::naturallyOrderedKeys(object("{'10':1,'9':1,'100':1,'010':1}")),
                 (QStringList{"9", "010", "10", "100"}));
        // 01 and 1 count as equal in the middle of a key, so the letters after them decide and a1a
        // precedes a01b. A key that is the beginning of another sorts before it, with the empty
        // key first.
        QCOMPARE(RemoteValue::naturallyOrderedKeys(object("{'a':1,'':1,'a1':1,'a01b':1,'a1a':1}")),
                 (QStringList{"", "a", "a1", "a1a", "a01b"}));
    }

    // Each field is decoded on its own and keeps its default when its value is of the wrong kind.
    // The limit is stricter than intValue(): the text 10 and the fraction 10.5 are refused here,
    // not converted or cut.
    void applicationConfiguration_data()
    {
        QTest::addColumn<QJsonObject>("node");
        QTest::addColumn<ApplicationConfiguration>("expected");

        const ApplicationConfiguration defaults;
        QTest::newRow("empty node") << QJsonObject() << defaults;
        QTest::newRow("every field")
            << object("{'identifier':'6740213958','isAnalyticsEnabled':true,"
                      "'minimumRequiredVersion':'2.1','additionalResourcesURL':"
                      "'https://x.example/apps','supportContactEmail':'s@x.example',"
                      "'contextMessageLimit':20,'showContextToggle':true}")
            << ApplicationConfiguration{"6740213958",  true, "2.1", "https://x.example/apps",
                                        "s@x.example", 20,   true};
        QTest::newRow("wrong kinds")
            << object("{'identifier':5,'isAnalyticsEnabled':'true',"
                      "'minimumRequiredVersion':2.1,'additionalResourcesURL':[],"
                      "'supportContactEmail':{},'contextMessageLimit':'10',"
                      "'showContextToggle':2}")
            << defaults;
        QTest::newRow("nulls") << object(
                                      "{'identifier':null,'isAnalyticsEnabled':null,"
                                      "'minimumRequiredVersion':null,'contextMessageLimit':null}")
                               << defaults;
        // As numbers only 1 and 0 stand for a bool; the 2 in the row for wrong kinds leaves the
        // default in place.
        ApplicationConfiguration numericBools;
        numericBools.isAnalyticsEnabled = true;
        QTest::newRow("bools as 1 and 0")
            << object("{'isAnalyticsEnabled':1,'showContextToggle':0}") << numericBools;
        ApplicationConfiguration trimmed;
        trimmed.minimumRequiredVersion = QStringLiteral("2.1");
        QTest::newRow("version trimmed")
            << object("{'minimumRequiredVersion':'  2.1 \\n'}") << trimmed;
        // A version of nothing but whitespace is empty after trimming and counts as not given.
        QTest::newRow("version blank") << object("{'minimumRequiredVersion':'  \\n '}") << defaults;
        ApplicationConfiguration limit;
        limit.contextMessageLimit = 10;
        QTest::newRow("limit as number") << object("{'contextMessageLimit':10}") << limit;
        QTest::newRow("limit as whole double") << object("{'contextMessageLimit':10.0}") << limit;
        QTest::newRow("limit fractional") << object("{'contextMessageLimit':10.5}") << defaults;
        QTest::newRow("limit beyond range") << object("{'contextMessageLimit':1e19}") << defaults;
        // Rows hold copies of their values, so changing the variable now does not affect the rows
        // added above. A negative limit is passed on as it is, without clamping.
        limit.contextMessageLimit = -3;
        QTest::newRow("limit negative") << object("{'contextMessageLimit':-3}") << limit;
    }

    void applicationConfiguration()
    {
        QFETCH(QJsonObject, node);
        QFETCH(ApplicationConfiguration, expected);
        QCOMPARE(ApplicationConfiguration::decode(node), expected);
    }

    // Pins the built-in list in full, since it stands in whenever the remote models are unusable.
    // The default is the second model, not the first, so taking the first of the list would be a
    // different choice.
    void builtInModels()
    {
        const ModelConfigurations standard = ModelConfigurations::standard();
        QCOMPARE(standard.defaultModelID, QStringLiteral("dudava-sonnet-4-6"));
        QCOMPARE(standard.models.size(), 3);
        QCOMPARE(standard.models.at(0),
                 (ModelConfig{"dudava-opus-4-7", "Dudava Opus 4.7", "Opus 4.7",
                              "Most capable for complex tasks", true, 0}));
        QCOMPARE(standard.models.at(1),
                 (ModelConfig{"dudava-sonnet-4-6", "Dudava Sonnet 4.6", "Sonnet 4.6",
                              "Balanced speed and intelligence", true, 1}));
        QCOMPARE(standard.models.at(2),
                 (ModelConfig{"dudava-haiku-4-5", "Dudava Haiku 4.5", "Haiku 4.5",
                              "Fastest for everyday questions", true, 2}));
        QCOMPARE(ids(standard.enabledModels()),
                 (QStringList{"dudava-opus-4-7", "dudava-sonnet-4-6", "dudava-haiku-4-5"}));
        QCOMPARE(standard.defaultModel()->id, QStringLiteral("dudava-sonnet-4-6"));
    }

    // The list of models and the default id are decided separately. Without a single usable model
    // the built-in list takes over, but a default id given remotely is kept, even if no model
    // carries it.
    void modelConfigurations_data()
    {
        QTest::addColumn<QJsonObject>("node");
        QTest::addColumn<QStringList>("expectedIDs");
        QTest::addColumn<QString>("expectedDefault");
        const QStringList builtIn{"dudava-opus-4-7", "dudava-sonnet-4-6", "dudava-haiku-4-5"};
        const QString sonnet = QStringLiteral("dudava-sonnet-4-6");

        QTest::newRow("no models, default kept")
            << object("{'defaultModelID':'x'}") << builtIn << "x";
        // Models must come as an object with keys. A list is refused as a whole, although its
        // entries have ids; adverts and library images accept both forms.
        QTest::newRow("models as a list")
            << object("{'models':[{'id':'a'},{'id':'b'}]}") << builtIn << sonnet;
        QTest::newRow("models as text") << object("{'models':'a'}") << builtIn << sonnet;
        // Four ways to be unusable: no id, an empty id, an id that is a number, and an entry that
        // is no object. The default b is kept although the entry with that key is dropped.
        QTest::newRow("no entry has an id") << object("{'defaultModelID':'b','models':{'a':{'name':"
                                                      "'a'},'b':{'id':''},'c':{'id':7},'d':5}}")
                                            << builtIn << "b";
        QTest::newRow("invalid entries skipped")
            << object("{'models':{'a':{'id':'one'},'b':null,'c':{'id':''},'d':{'id':'two'}}}")
            << QStringList{"one", "two"} << sonnet;
        // The keys m10, m2 and M1 decide the order, not the ids or their position in the text: M1,
        // m2, m10 gives one, two, ten.
        QTest::newRow("keys in natural order")
            << object("{'models':{'m10':{'id':'ten'},'m2':{'id':'two'},'M1':{'id':'one'}}}")
            << QStringList{"one", "two", "ten"} << sonnet;
        // The built-in default id is used even when the remote list does not contain it. Looking
        // up the default model can therefore find nothing, as modelLookups() shows.
        QTest::newRow("default missing")
            << object("{'models':{'a':{'id':'a'}}}") << QStringList{"a"} << sonnet;
        QTest::newRow("default not text")
            << object("{'defaultModelID':5,'models':{'a':{'id':'a'}}}") << QStringList{"a"}
            << sonnet;
        QTest::newRow("default blank")
            << object("{'defaultModelID':'  ','models':{'a':{'id':'a'}}}") << QStringList{"a"}
            << sonnet;
        QTest::newRow("default empty") << object("{'defaultModelID':'','models':{'a':{'id':'a'}}}")
                                       << QStringList{"a"} << sonnet;
        QTest::newRow("default given") << object("{'defaultModelID':'a','models':{'a':{'id':'a'}}}")
                                       << QStringList{"a"} << "a";
    }

    void modelConfigurations()
    {
        QFETCH(QJsonObject, node);
        QFETCH(QStringList, expectedIDs);
        QFETCH(QString, expectedDefault);
        const ModelConfigurations decoded = ModelConfigurations::decode(node);
        QCOMPARE(ids(decoded.models), expectedIDs);
        QCOMPARE(decoded.defaultModelID, expectedDefault);
        // The ids alone would not show altered names or sort orders, so the fallback rows compare
        // the complete records. first() needs a non-empty list, which holds since no row expects
        // zero models.
        if (expectedIDs.first() == QLatin1String("dudava-opus-4-7"))
            QCOMPARE(decoded.models, ModelConfigurations::standard().models);
    }

    // An id is all an entry needs. Missing names, or names of another kind, are replaced by the
    // id, the summary stays empty, and the model is enabled with order 0.
    void modelEntryFields_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<ModelConfig>("expected");
        QTest::newRow("only an id")
            << object("{'id':'m'}") << ModelConfig{"m", "m", "m", "", true, 0};
        QTest::newRow("every field") << object("{'id':'m','displayName':'Model','shortName':'M','"
                                               "summary':'Fast','isEnabled':false,"
                                               "'sortOrder':4}")
                                     << ModelConfig{"m", "Model", "M", "Fast", false, 4};
        QTest::newRow("names of another kind")
            << object("{'id':'m','displayName':1,'shortName':null,'summary':[]}")
            << ModelConfig{"m", "m", "m", "", true, 0};
        // The id is taken as delivered, spaces included, and the names that fall back to it carry
        // the same spaces.
        QTest::newRow("id not trimmed")
            << object("{'id':' m '}") << ModelConfig{" m ", " m ", " m ", "", true, 0};
        QTest::newRow("sortOrder 2")
            << object("{'id':'m','sortOrder':2}") << ModelConfig{"m", "m", "m", "", true, 2};
        // The sort order follows the rules of intValue(): 2.9 is cut to 2 and the text +2 is read
        // as 2, while a leading space or a huge number gives 0.
        QTest::newRow("sortOrder 2.9")
            << object("{'id':'m','sortOrder':2.9}") << ModelConfig{"m", "m", "m", "", true, 2};
        QTest::newRow("sortOrder text 2")
            << object("{'id':'m','sortOrder':'2'}") << ModelConfig{"m", "m", "m", "", true, 2};
        QTest::newRow("sortOrder text +2")
            << object("{'id':'m','sortOrder':'+2'}") << ModelConfig{"m", "m", "m", "", true, 2};
        QTest::newRow("sortOrder text space 2")
            << object("{'id':'m','sortOrder':' 2'}") << ModelConfig{"m", "m", "m", "", true, 0};
        QTest::newRow("sortOrder huge")
            << object("{'id':'m','sortOrder':1e300}") << ModelConfig{"m", "m", "m", "", true, 0};
        QTest::newRow("enabled 0")
            << object("{'id':'m','isEnabled':0}") << ModelConfig{"m", "m", "m", "", false, 0};
        // Neither 2 nor the text false is a valid bool, so the model stays enabled. Only a real
        // false or 0 turns it off.
        QTest::newRow("enabled 2")
            << object("{'id':'m','isEnabled':2}") << ModelConfig{"m", "m", "m", "", true, 0};
        QTest::newRow("enabled text false")
            << object("{'id':'m','isEnabled':'false'}") << ModelConfig{"m", "m", "m", "", true, 0};
    }

    void modelEntryFields()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(ModelConfig, expected);
        QJsonObject node;
        // Decoding works on the whole node, so the entry is placed under an arbitrary key. The
        // size is checked before first(), which must not be called on an empty list.
        node.insert(QStringLiteral("models"), QJsonObject{{QStringLiteral("k"), entry}});
        const ModelConfigurations decoded = ModelConfigurations::decode(node);
        QCOMPARE(decoded.models.size(), 1);
        QCOMPARE(decoded.models.first(), expected);
    }

    // The list holds two models with id a and two with order 5, to show which one wins. Sorted by
    // order the enabled ones are a with 0, c with 1, then a and b with 5, in the order they were
    // listed; off is left out despite its order 0.
    void modelLookups()
    {
        ModelConfigurations list;
        list.models = {model("a", 5), model("off", 0, false), model("b", 5), model("c", 1),
                       model("a", 0)};
        list.defaultModelID = QStringLiteral("b");
        QCOMPARE(ids(list.enabledModels()),
                 (QStringList{"a", "c", "a", "b"})); // stable on equal order
        QCOMPARE(list.enabledModels().at(2).sortOrder, qint64(5));
        // Lookup by id goes through the list as stored, so it finds the a with order 5 and not the
        // one that sorts first. The case of the id matters.
        QCOMPARE(list.model("a")->sortOrder, qint64(5)); // the first of two
        QVERIFY(!list.model("A"));
        QCOMPARE(list.defaultModel()->id, QStringLiteral("b"));
        // A default id that matches no model gives nothing, not the first enabled model, so
        // callers have to be ready for an empty result.
        list.defaultModelID = QStringLiteral("missing");
        QVERIFY(!list.defaultModel());
        list.models.clear();
        QVERIFY(list.enabledModels().isEmpty());
    }

    void advertConfiguration_data()
    {
        QTest::addColumn<QJsonObject>("node");
        QTest::addColumn<QStringList>("expectedTitles");

        QTest::newRow("missing") << QJsonObject() << QStringList();
        // A list keeps the order it was delivered in, titles b and a, while an object is put in
        // natural key order.
        QTest::newRow("list kept in order")
            << object("{'adverts':[{'advertTitle':'b','advertImageURL':'i','countries':['all']},"
                      "{'advertTitle':'a','advertImageURL':'i','countries':['US']}]}")
            << QStringList{"b", "a"};
        // Inside an object an entry that is no advert, such as the note, is skipped and the others
        // are kept. The rows below show that in a list a single such element discards everything.
        QTest::newRow("object in natural key order")
            << object("{'adverts':{'item10':{'advertTitle':'ten','advertImageURL':'i','countries':["
                      "'all']},"
                      "'item2':{'advertTitle':'two','advertImageURL':'i','countries':['all']},"
                      "'item1':{'advertTitle':'one','advertImageURL':'i','countries':['all']},"
                      "'note':'not an advert'}}")
            << QStringList{"one", "two", "ten"};
        QTest::newRow("a list with one non-object gives none")
            << object("{'adverts':[null,{'advertTitle':'a','advertImageURL':'i','countries':['all']"
                      "},7,"
                      "{'advertTitle':'b','advertImageURL':'i','countries':['all']}]}")
            << QStringList();
        QTest::newRow("a list with one text gives none")
            << object("{'adverts':[{'advertTitle':'a','advertImageURL':'i','countries':['all']},"
                      "'x']}")
            << QStringList();
        // An advert needs a non-empty image address and a non-empty list of countries that are all
        // text. These are tests for emptiness, not for blanks: the last advert has a space as its
        // address and one empty country, and is kept.
        QTest::newRow("unusable adverts dropped")
            << object("{'adverts':[{'advertTitle':'no image','countries':['all']},"
                      "{'advertTitle':'empty image','advertImageURL':'','countries':['all']},"
                      "{'advertTitle':'no countries','advertImageURL':'i'},"
                      "{'advertTitle':'empty countries','advertImageURL':'i','countries':[]},"
                      "{'advertTitle':'mixed countries','advertImageURL':'i','countries':['US',1]},"
                      "{'advertTitle':'kept','advertImageURL':' ','countries':['']}]}")
            << QStringList{"kept"};
        QTest::newRow("adverts as text") << object("{'adverts':'x'}") << QStringList();
    }

    void advertConfiguration()
    {
        QFETCH(QJsonObject, node);
        QFETCH(QStringList, expectedTitles);
        QStringList titles;
        for (const AdvertContent &a : AdvertConfiguration::decode(node).adverts)
            titles << a.advertTitle;
        QCOMPARE(titles, expectedTitles);
    }

    // Headings are shown unless switched off, while the text button and the advert stay hidden
    // unless switched on. The switches take true, false, 1 and 0; any other value, like the 2 and
    // the texts in the last part, leaves the default.
    void advertSwitchesAndFields()
    {
        const AdvertConfiguration defaults = AdvertConfiguration::decode(QJsonObject());
        QCOMPARE(defaults, AdvertConfiguration());
        QVERIFY(defaults.showHeadings);
        QVERIFY(!defaults.showTextButton);
        QVERIFY(!defaults.showAdvert);
        QVERIFY(defaults.advertButtonText.isEmpty());

        const AdvertConfiguration c = AdvertConfiguration::decode(object(
            "{'showHeadings':0,'showTextButton':1,'showAdvert':true,'advertButtonText':'Try',"
            "'adverts':[{'advertActionURL':'https://a.example','advertImageURL':'https://i.example/"
            "a.png',"
            "'advertTitle':'T','advertSubTitle':'S','countries':['US','all']}]}"));
        QVERIFY(!c.showHeadings);
        QVERIFY(c.showTextButton);
        QVERIFY(c.showAdvert);
        QCOMPARE(c.advertButtonText, QStringLiteral("Try"));
        QCOMPARE(c.adverts.first(), (AdvertContent{"https://a.example", "https://i.example/a.png",
                                                   "T", "S", QStringList{"US", "all"}}));

        const AdvertConfiguration wrong = AdvertConfiguration::decode(object(
            "{'showHeadings':'no','showTextButton':2,'showAdvert':'true','advertButtonText':3}"));
        QCOMPARE(wrong, AdvertConfiguration());
    }

    // An advert that names the region beats one for all countries, wherever they stand in the
    // list. For de, the first advert matches only through all, so the search goes on to B, whose
    // country is DE once trimmed and compared without case.
    void advertForRegion_data()
    {
        QTest::addColumn<QList<AdvertContent>>("adverts");
        QTest::addColumn<QVariant>("region");  // invalid: no region
        // Since an empty title stands for no advert, the adverts in these rows must all have a
        // title.
        QTest::addColumn<QString>("expected"); // title, empty: none

        const QList<AdvertContent> allThenDe{advert("A", {"all"}), advert("B", {" DE "})};
        QTest::newRow("specific region") << allThenDe << QVariant("de") << "B";
        QTest::newRow("region trimmed and any case") << allThenDe << QVariant(" De\n") << "B";
        QTest::newRow("other region falls back to all") << allThenDe << QVariant("fr") << "A";
        QTest::newRow("no region gives all") << allThenDe << QVariant() << "A";
        QTest::newRow("ALL in capitals")
            << QList<AdvertContent>{advert("A", {"ALL "})} << QVariant() << "A";
        QTest::newRow("nothing fits")
            << QList<AdvertContent>{advert("B", {"DE"})} << QVariant("fr") << "";
        // An empty region is not the same as no region. A space trims to an empty text, which
        // equals the blank country after trimming, so C is found before the fallback to all is
        // tried.
        QTest::newRow("empty region matches a blank country")
            << QList<AdvertContent>{advert("A", {"all"}), advert("C", {"  "})} << QVariant(" ")
            << "C";
        QTest::newRow("first of two matches")
            << QList<AdvertContent>{advert("A", {"US"}), advert("B", {"us"})} << QVariant("US")
            << "A";
        QTest::newRow("later country of an advert")
            << QList<AdvertContent>{advert("A", {"all"}), advert("B", {"CA", "US"})}
            << QVariant("us") << "B";
    }

    void advertForRegion()
    {
        QFETCH(QList<AdvertContent>, adverts);
        QFETCH(QVariant, region);
        QFETCH(QString, expected);
        AdvertConfiguration c;
        c.adverts = adverts;
        // The same question is put through both entry points, one taking an optional and one a
        // QVariant for views. An invalid QVariant has to mean the same as an empty optional, so
        // both are held to one expected title.
        const auto found =
            c.content(region.isValid() ? std::optional<QString>(region.toString()) : std::nullopt);
        QCOMPARE(found ? found->advertTitle : QString(), expected);
        const QVariant fromView = c.contentFor(region);
        QCOMPARE(fromView.isValid() ? fromView.value<AdvertContent>().advertTitle : QString(),
                 expected);
    }

    // The position is the index in the delivered list, counted before entries are dropped. With
    // the third of four lacking a prompt, the rest keep 0, 1 and 3.
    void libraryImages_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("expectedPrompts");
        QTest::addColumn<QList<int>>("expectedPositions");

        QTest::newRow("list, third lacks a prompt")
            << json("[{'prompt':'a','url':'https://x.example/a.jpg'},{'prompt':'b','url':'https://"
                    "x.example/b.jpg'},"
                    "{'url':'https://x.example/c.jpg'},{'prompt':'d','url':'https://x.example/"
                    "d.jpg'}]")
            << QStringList{"a", "b", "d"} << QList<int>{0, 1, 3};
        // For an object the positions are counted after the keys have been ordered, so item10,
        // written first, gets position 2.
        QTest::newRow("object in natural key order")
            << json("{'item10':{'prompt':'ten','url':'https://x.example/10'},"
                    "'item2':{'prompt':'two','url':'https://x.example/2'},"
                    "'item1':{'prompt':'one','url':'https://x.example/1'}}")
            << QStringList{"one", "two", "ten"} << QList<int>{0, 1, 2};
        QTest::newRow("a list with non-objects gives none")
            << json("[{'prompt':'a','url':'https://x.example/"
                    "a'},null,'x',{'prompt':'b','url':'https://x.example/b'}]")
            << QStringList() << QList<int>();
        // Trimming serves only to tell whether a prompt is blank. The text itself keeps its spaces
        // and line feed, and a percent escape in the address is accepted.
        QTest::newRow("prompt and url kept as delivered")
            << json("[{'prompt':' a cat \\n','url':'https://x.example/a%20b.jpg'}]")
            << QStringList{" a cat \n"} << QList<int>{0};
        // Rejected in turn are a blank prompt, an empty address, a text that is no address, a
        // number as address and a number as prompt. The valid entry after these five has position
        // 5.
        QTest::newRow("rejected entries")
            << json("[{'prompt':'  \\n','url':'https://x.example/a'},{'prompt':'a','url':''},"
                    "{'prompt':'a','url':'not a "
                    "url'},{'prompt':'a','url':5},{'prompt':3,'url':'https://x.example'},"
                    "{'prompt':'ok','url':'https://x.example/ok'}]")
            << QStringList{"ok"} << QList<int>{5};
        QTest::newRow("missing node") << json("null") << QStringList() << QList<int>();
        QTest::newRow("text") << json("'x'") << QStringList() << QList<int>();
    }

    void libraryImages()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, expectedPrompts);
        QFETCH(QList<int>, expectedPositions);
        const QList<LibraryImage> images = LibraryImage::decodeList(value);
        QStringList prompts;
        QList<int> positions;
        // Ids have the form library, position, number, joined by underscores. The first captured
        // group is the position that the table expects.
        static const QRegularExpression idShape(QStringLiteral("^library_(\\d+)_(\\d+)$"));
        for (const LibraryImage &image : images) {
            prompts << image.prompt;
            const auto match = idShape.match(image.id);
            QVERIFY2(match.hasMatch(), qPrintable(image.id));
            positions << match.captured(1).toInt();
        }
        QCOMPARE(prompts, expectedPrompts);
        QCOMPARE(positions, expectedPositions);
    }

    // The last part of the id depends on the address and not on the prompt: the first and third
    // image share an address and so a suffix. Their positions still keep the full ids apart.
    void libraryIdsFollowTheUrl()
    {
        const QList<LibraryImage> images =
            LibraryImage::decodeList(json("[{'prompt':'a','url':'https://x.example/"
                                          "1'},{'prompt':'b','url':'https://x.example/2'},"
                                          "{'prompt':'c','url':'https://x.example/1'}]"));
        QCOMPARE(images.size(), 3);
        // section() counts from zero, so field 2 onwards is what follows the second underscore,
        // after library and the position.
        const auto suffix = [](const QString &id) { return id.section(QLatin1Char('_'), 2); };
        QCOMPARE(suffix(images[0].id), suffix(images[2].id));
        QVERIFY(suffix(images[0].id) != suffix(images[1].id));
        // Decoding the first entry alone gives an equal record, id included, so an id does not
        // change between decodes or because of the entries that follow.
        QCOMPARE(
            images[0],
            LibraryImage::decodeList(json("[{'prompt':'a','url':'https://x.example/1'}]")).first());
    }

    // Reads the records the way QML does, through their meta-object, so renaming a property or an
    // invokable breaks this test even where the C++ callers still compile.
    void recordsReadFromQml()
    {
        QJSEngine engine;
        ModelConfigurations list = ModelConfigurations::standard();
        // Disabling the first model shows that the script sees the filtered list: two of three
        // remain and the sonnet model moves to the front.
        list.models[0].isEnabled = false;
        QJSValue fn = engine.evaluate(QStringLiteral(
            "(function(c) { return c.enabledModels.length + ':' + c.enabledModels[0].id + ':' +"
            " c.enabledModels[0].displayName + ':' + c.modelFor('dudava-haiku-4-5').shortName; "
            "})"));
        const QJSValue result = fn.call({engine.toScriptValue(list)});
        QCOMPARE(result.toString(),
                 QStringLiteral("2:dudava-sonnet-4-6:Dudava Sonnet 4.6:Haiku 4.5"));

        ApplicationConfiguration app;
        app.minimumRequiredVersion = QStringLiteral("2.1");
        // The script joins a bool and a text, so a property that is missing would show up as
        // undefined in the result instead of passing unnoticed.
        QJSValue appFn =
            engine.evaluate(QStringLiteral("(function(c) { return c.hasMinimumRequiredVersion + "
                                           "':' + c.minimumRequiredVersion; })"));
        QCOMPARE(appFn.call({engine.toScriptValue(app)}).toString(), QStringLiteral("true:2.1"));
    }
};

LANTERNFOX_TEST_MAIN(TestRemoteConfigurationTypes)
#include "tst_RemoteConfigurationTypes.moc"
