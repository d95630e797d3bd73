// CString, CSize and CObject.
#include "kzplatform_mfc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CString, ConstructsFromNullAndCountedText) {
    EXPECT_STREQ(static_cast<const char*>(CString()), "");
    // The cast gives the null the type const char*, so this goes through the text constructor,
    // which must treat null as empty text.
    EXPECT_STREQ(CString(static_cast<const char*>(nullptr)), "");
    EXPECT_STREQ(CString("abcdef", 3), "abc");
    EXPECT_STREQ(CString("ab", 10), "ab") << "stops at the terminator";
    EXPECT_STREQ(CString('x', 3), "xxx");
    CString s = "text";
    s = nullptr;
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, FormatsShortAndLongTexts) {
    CString s;
    s.Format("[CAM=%d]: Set Exposure_Value = %d......[%s]", 3, 120, "SUCCESS");
    EXPECT_STREQ(s, "[CAM=3]: Set Exposure_Value = 120......[SUCCESS]");
    std::string longText(1000, 'q');
    s.Format("<%s>", longText.c_str());
    // 1000 letters plus the two angle brackets. A fixed formatting buffer of a smaller size would
    // cut the text and show up here.
    EXPECT_EQ(s.GetLength(), 1002);
    EXPECT_EQ(std::string(s), "<" + longText + ">");
    s.AppendFormat("%02d", 7);
    // The closing bracket in front of the padded number shows that the text was appended and did
    // not replace the old one.
    EXPECT_EQ(s.Right(3), CString(">07"));
}

TEST(CString, ComparesAndConcatenates) {
    CString a = "Camera";
    CString b = a;  // a copy, not a share
    b += " Open";
    b += '!';
    EXPECT_EQ(a, "Camera");
    EXPECT_EQ(b, "Camera Open!");
    EXPECT_NE(a, b);
    // "Camera" is a prefix of "Camera Open!", and the shorter text sorts first.
    EXPECT_TRUE(a < b);
    EXPECT_EQ(a.CompareNoCase("CAMERA"), 0);
    EXPECT_LT(a.Compare("Camerb"), 0);
    EXPECT_EQ("VR: " + a + "/" + CString("x"), "VR: Camera/x");
    EXPECT_EQ(std::strlen(b), static_cast<std::size_t>(b.GetLength()));
}

TEST(CString, SlicesAndSearchesWithinBounds) {
    CString s = "  Settings/kzlynxm.cfg ";
    s.Trim();
    // After the trim, 'S' has index 0, the slash 8 and the dot 16; the searches and slices below
    // count from there.
    EXPECT_EQ(s, "Settings/kzlynxm.cfg");
    EXPECT_EQ(s.Find('/'), 8);
    EXPECT_EQ(s.Find(".cfg"), 16);
    // A start beyond the end finds nothing, even though the text does contain a 'z'.
    EXPECT_EQ(s.Find('z', 100), -1);
    // The search is case-sensitive and finds the last letter of "Settings", not the capital at
    // index 0.
    EXPECT_EQ(s.ReverseFind('s'), 7);
    EXPECT_EQ(s.Left(8), "Settings");
    EXPECT_EQ(s.Mid(9, 7), "kzlynxm");
    // From here on, positions and counts out of range are clamped: a start past the end or a
    // negative count gives empty text, and too large a count gives the whole text.
    EXPECT_EQ(s.Mid(50), "");
    EXPECT_EQ(s.Left(-2), "");
    EXPECT_EQ(s.Right(400), s);
    EXPECT_EQ(s.GetAt(0), 'S');
    EXPECT_EQ(s.GetAt(99), '\0');
    EXPECT_EQ(CString("aBc").MakeUpper(), "ABC");
    EXPECT_EQ(CString("aBc").MakeLower(), "abc");
    EXPECT_EQ(CString(" \t ").Trim(), "");
}

TEST(CSize, HoldsWidthAndHeight) {
    CSize size(1280, 1024);
    EXPECT_EQ(size.cx, 1280);
    EXPECT_EQ(size.cy, 1024);
    EXPECT_EQ(size, CSize(1280, 1024));
    EXPECT_NE(size, CSize());
}

class Derived : public CObject {
public:
    void AssertValid() const override { ++checks; }
    // Mutable because AssertValid is const and still has to count its calls.
    mutable int checks = 0;
};

TEST(CObject, DefaultSlotsDoNothing) {
    Derived d;
    // The calls go through the base type, so the count of 1 below proves that AssertValid is
    // dispatched virtually, while Serialize and Dump fall back to the defaults.
    CObject& base = d;
    CArchive ar;
    CDumpContext dc;
    base.Serialize(ar);
    base.Dump(dc);
    base.AssertValid();
    EXPECT_EQ(d.checks, 1);
    ASSERT_NE(base.GetRuntimeClass(), nullptr);
    // Derived declares no runtime class of its own, so the base's name comes back.
    EXPECT_STREQ(base.GetRuntimeClass()->m_lpszClassName, "CObject");
}

}  // namespace
