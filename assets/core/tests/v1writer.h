// A version-1 inventory written the way the older program's keyed archiver wrote it, built
// here by hand as an XML property list (objects, class descriptions, references and records
// coded without keys), independently of the program's own archiver and record classes.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace tallymere::test {

class V1Writer {
public:
    // Object 0 is the "$null" string, so a reference of 0 stands for a missing value, as in
    // asset(); every index that add() returns is at least 1.
    V1Writer() { objects_.push_back("<string>$null</string>"); }

    // Only this method escapes its text for XML; the names passed to cls(), record() and top() go
    // into the list as given.
    int str(const QString& s) { return add("<string>" + s.toHtmlEscaped().toStdString() + "</string>"); }
    int integer(long long n) { return add("<integer>" + std::to_string(n) + "</integer>"); }
    // std::to_string writes six decimals, so 1 becomes "1.000000".
    int real(double d) { return add("<real>" + std::to_string(d) + "</real>"); }
    int boolean(bool b) { return add(b ? "<true/>" : "<false/>"); }
    int data(const std::string& base64) { return add("<data>" + base64 + "</data>"); }
    // A date is a dict of its NS.time seconds and a reference to the NSDate class description,
    // which cls() adds only on its first use.
    int date(double secondsSince2001) {
        return add("<dict><key>NS.time</key><real>" + std::to_string(secondsSince2001) +
                   "</real><key>$class</key>" + uid(cls("NSDate")) + "</dict>");
    }
    // The items are object indices, each written as a reference; an empty vector gives an empty
    // NS.objects array.
    int array(const std::vector<int>& items) {
        std::string body = "<dict><key>NS.objects</key><array>";
        for (int i : items)
            body += uid(i);
        body += "</array><key>$class</key>" + uid(cls("NSMutableArray")) + "</dict>";
        return add(body);
    }
    // A record coded without keys: "$0", "$1" ... in order.
    int record(const std::string& className, const std::vector<int>& values) {
        std::string body = "<dict>";
        // Key "$i" holds the i-th value, so {5, 0} gives "$0" referring to object 5 and "$1"
        // referring to $null.
        for (std::size_t i = 0; i < values.size(); ++i)
            body += "<key>$" + std::to_string(i) + "</key>" + uid(values[i]);
        body += "<key>$class</key>" + uid(cls(className)) + "</dict>";
        return add(body);
    }
    // A linear search over the descriptions added so far: a second call with the same name returns
    // the first index, so two dates share one NSDate description.
    int cls(const std::string& name) {
        for (auto& [n, u] : classes_)
            if (n == name)
                return u;
        const int u =
            add("<dict><key>$classname</key><string>" + name + "</string><key>$classes</key><array><string>" +
                name + "</string><string>NSObject</string></array></dict>");
        classes_.push_back({name, u});
        return u;
    }
    // Entries reach $top in call order; a key given twice is written twice.
    void top(const std::string& key, int value) { top_.push_back({key, value}); }

    std::string finish() const {
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>"
                          "<key>$archiver</key><string>NSKeyedArchiver</string><key>$objects</key><array>";
        // Objects are written in index order, so the number in each reference is its object's
        // position in the $objects array.
        for (const auto& o : objects_)
            out += o + "\n";
        out += "</array><key>$top</key><dict>";
        for (const auto& [k, v] : top_)
            out += "<key>" + k + "</key>" + uid(v);
        out += "</dict><key>$version</key><integer>100000</integer></dict></plist>\n";
        return out;
    }

    // An asset record of 27 values (or the 23 of OldAssets) with the usual texts.
    int asset(long long id, const QString& model, const QString& group, double price, double current,
              bool sold, bool old = false, std::optional<double> purchased = std::nullopt) {
        // The 23rd value, 0, refers to $null. Each value's objects are added before the record
        // that refers to them. Without purchased, a string sits where the purchase date would be.
        std::vector<int> v = {integer(id),
                              str("Make " + model),
                              str(model),
                              str("SN-" + QString::number(id)),
                              str("Large"),
                              str("Red"),
                              str("12"),
                              str("kg"),
                              date(100000000),
                              purchased ? date(*purchased) : str("not a date"),
                              real(price),
                              date(200000000),
                              real(1),
                              real(current),
                              str("Attic"),
                              str("A"),
                              str("B"),
                              str(group),
                              str("Desc"),
                              str("Note"),
                              integer(3),
                              boolean(sold),
                              0};
        // Only a current record carries these four more values, 23 + 4 = 27; the last of them is
        // again a $null reference.
        if (!old) {
            v.push_back(integer(7));
            v.push_back(array({}));
            v.push_back(str(model));
            v.push_back(0);
        }
        return record(old ? "OldAssets" : "Assets", v);
    }
    int group(long long id, const QString& name) {
        // A group record of three values: its id, its name and the integer 0.
        return record("AssetGroups", {integer(id), str(name), integer(0)});
    }

private:
    static std::string uid(int u) {
        return "<dict><key>CF$UID</key><integer>" + std::to_string(u) + "</integer></dict>";
    }
    // Returns the new object's index, which is its position in objects_ and the number its
    // references carry.
    int add(std::string xml) {
        objects_.push_back(std::move(xml));
        return static_cast<int>(objects_.size()) - 1;
    }
    std::vector<std::string> objects_;
    // Pairs of class name and the index of its description, searched by cls().
    std::vector<std::pair<std::string, int>> classes_;
    std::vector<std::pair<std::string, int>> top_;
};

} // namespace tallymere::test
