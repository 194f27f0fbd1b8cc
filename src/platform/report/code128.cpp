#include "platform/report/code128.h"

#include "platform/core/error.h"

namespace report {

namespace {

// Bar and space widths of the 107 symbol characters (values 0 to 102, starts A, B, C, stop).
const char* const kPadroes[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
constexpr int kInicioB = 104;
constexpr int kInicioC = 105;
constexpr int kParada = 106;

bool soDigitosPares(const QString& text)
{
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

std::vector<int> code128Modules(const QString& text)
{
    std::vector<int> valores;
    if (soDigitosPares(text)) {
        valores.push_back(kInicioC);
        for (qsizetype i = 0; i < text.size(); i += 2)
            valores.push_back(text.mid(i, 2).toInt());
    } else {
        valores.push_back(kInicioB);
        for (const QChar c : text) {
            if (c.unicode() < 32 || c.unicode() > 126)
                throw platform::Error(QStringLiteral("Caractere fora do código de barras 128: '%1'").arg(c));
            valores.push_back(c.unicode() - 32);
        }
    }
    int soma = valores.front();
    for (size_t i = 1; i < valores.size(); ++i)
        soma += int(i) * valores[i];
    valores.push_back(soma % 103);
    valores.push_back(kParada);

    std::vector<int> modulos;
    for (const int valor : valores)
        for (const char* p = kPadroes[valor]; *p; ++p)
            modulos.push_back(*p - '0');
    return modulos;
}

void addCode128(Page& page, const QRectF& rect, const QString& text)
{
    const std::vector<int> modulos = code128Modules(text);
    int total = 0;
    for (const int m : modulos)
        total += m;
    const double largura = rect.width() / total;
    double x = rect.left();
    for (size_t i = 0; i < modulos.size(); ++i) {
        const double w = modulos[i] * largura;
        if (i % 2 == 0)
            page.addBox(QRectF(x, rect.top(), w, rect.height()), Qt::black);
        x += w;
    }
}

} // namespace report
