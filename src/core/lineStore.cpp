// InsertItem and RemoveItem: the only routines that change the number of lines.
#include "core/mdlFunction.h"

#include <algorithm>

namespace mdlFunction {

// The result is that of copying through a temporary array, but the elements
// are moved in place: one shift of the array, no copy of any string.
void InsertItem(LineArray& lines, QString value, std::optional<int> index)
{
    const qsizetype n = lines.size();
    const qsizetype at = index ? *index : n;
    if (at < 0 || at > n)
        throw InvalidArgument();
    lines.insert(at, std::move(value));
}

void InsertItems(LineArray& lines, LineArray values, int index)
{
    if (index < 0 || index > lines.size())
        throw InvalidArgument();
    if (values.isEmpty())
        return;
    // Room for all of them at once, then each string moved into its slot.
    lines.insert(index, values.size(), QString());
    std::move(values.begin(), values.end(), lines.begin() + index);
}

void RemoveItem(LineArray& lines, int index)
{
    if (index < 0 || index > lines.size() - 1)
        throw InvalidArgument();
    lines.removeAt(index);
}

} // namespace mdlFunction
