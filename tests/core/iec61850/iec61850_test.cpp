#include "core/iec61850/basic_types.h"
#include "core/iec61850/references.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

namespace mms = sw::mms;
using namespace sw::iec61850;

TEST(Iec61850References, NameTheMmsObjectsOfTheAccessList) {
    EXPECT_EQ(variableName("IED1LD0/GGIO1.Ind1.stVal", "ST"),
              (mms::ObjectName{"IED1LD0", "GGIO1$ST$Ind1$stVal"}));
    EXPECT_EQ(variableName("IED1LD0/MMXU1.PhV.phsA.cVal.mag.f", "MX"),
              (mms::ObjectName{"IED1LD0", "MMXU1$MX$PhV$phsA$cVal$mag$f"}));
    for (const auto& [reference, fc] :
         std::vector<std::pair<std::string, std::string>>{{"GGIO1.Ind1.stVal", "ST"},
                                                          {"LD/GGIO1", "ST"},
                                                          {"LD/GGIO1.Ind1..stVal", "ST"},
                                                          {"/GGIO1.Ind1", "ST"},
                                                          {"LD/GGIO1.Ind1", ""},
                                                          {"LD/GGIO$1.Ind1", "ST"},
                                                          {"LD/a/b.c", "ST"},
                                                          {"LD/GGIO1.Ind1.", "ST"}}) {
        EXPECT_FALSE(variableName(reference, fc)) << reference << " " << fc;
    }
    EXPECT_EQ(dataSetName("IED1LD0/LLN0.DataSet1"), (mms::ObjectName{"IED1LD0", "LLN0$DataSet1"}));
    EXPECT_FALSE(dataSetName("IED1LD0/LLN0.DataSet1.x"));
    EXPECT_EQ(gooseControlName("IED1LD0/LLN0.DataSet1", "gcb01"),
              (mms::ObjectName{"IED1LD0", "LLN0$GO$gcb01"}));
    EXPECT_FALSE(gooseControlName("IED1LD0/LLN0.DataSet1", ""));
    EXPECT_EQ(memberReference({{"LD", "GGIO1$ST$Ind1$stVal"}, {}}), "LD/GGIO1.Ind1.stVal");
    EXPECT_EQ(memberReference({{"LD", "GGIO1$ST"}, {}}), "LD/GGIO1");
    EXPECT_EQ(memberReference({{"LD", "MHAI1$MX$HA$phsAHar"}, {{true, 9, {}}, {false, 0, "cVal"}}}),
              "LD/MHAI1.HA.phsAHar(9).cVal");

    // A data set member's reference with array elements and components, there and back.
    for (const std::string reference :
         {"LD/MHAI1.HA.phsAHar(9).cVal", "LD/GGIO1.Ind1.stVal", "LD/X1.A(0)(2).b.c(1)"}) {
        const auto member = listMember(reference, "MX");
        ASSERT_TRUE(member) << reference;
        EXPECT_EQ(memberReference(*member), reference);
    }
    EXPECT_EQ(listMember("LD/MHAI1.HA.phsAHar(9).cVal", "MX")->name,
              (mms::ObjectName{"LD", "MHAI1$MX$HA$phsAHar"}));
    for (const char* reference :
         {"LD/X1.A(", "LD/X1.A(x)", "LD/X1.A()", "LD/X1.A(1)b", "LD/X1.A(99999999999)"}) {
        EXPECT_FALSE(listMember(reference, "ST")) << reference;
    }
}

TEST(Iec61850BasicTypes, SayHowServersSendEachType) {
    // The pairs a slip would get wrong: Enum is signed, the U types are not, the two time types differ,
    // bit strings hide behind their own names, a GOOSE destination address is a structure of address,
    // priority, VLAN and APPID (not the octet string its name suggests), and whole families are found by
    // their name's start.
    const std::pair<const char*, mms::DataType> types[] = {
        {"Enum", mms::DataType::Integer},
        {"INT8U", mms::DataType::Unsigned},
        {"Dbpos", mms::DataType::BitString},
        {"Quality", mms::DataType::BitString},
        {"Timestamp", mms::DataType::UtcTime},
        {"EntryTime", mms::DataType::BinaryTime},
        {"VisString255", mms::DataType::VisibleString},
        {"Unicode255", mms::DataType::MmsString},
        {"Octet64", mms::DataType::OctetString},
        {"Struct", mms::DataType::Structure},
        {"PhyComAddr", mms::DataType::Structure},
        {"EntryID", mms::DataType::OctetString},
    };
    for (const auto& [bType, type] : types) {
        EXPECT_EQ(sclBasicType(bType)->mmsType, type) << bType;
    }
    EXPECT_FALSE(sclBasicType("SomethingElse"));

    // Every name of the table is found as itself; a string family outside it takes the size its name
    // gives, and an integer's range is the one its name gives.
    for (const BasicType& type : kBasicTypes) {
        ASSERT_EQ(findBasicType(type.name), &type);
    }
    EXPECT_EQ(sclBasicType("VisString100")->size, -100);
    EXPECT_EQ(sclBasicType("Octet12")->mmsType, mms::DataType::OctetString);
    EXPECT_TRUE(outsideRange(*findBasicType("INT8U"), std::uint64_t{256}));
    EXPECT_FALSE(outsideRange(*findBasicType("INT8U"), std::uint64_t{255}));
    EXPECT_TRUE(outsideRange(*findBasicType("INT8"), std::int64_t{-129}));
    EXPECT_TRUE(outsideRange(*findBasicType("INT8"), std::int64_t{128}));
    EXPECT_FALSE(outsideRange(*findBasicType("INT64"), std::int64_t{-129}));
}

} // namespace
