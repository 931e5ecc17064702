// placeholder: delete once src/platform has real sources.
namespace qm {}
