#include "BolCob033.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

namespace {

// Numbers stored with more than seven characters use the 12-digit form, whatever their value.
bool numeroLongo(const TBolTitulo& t)
{
    return t.NossoNumero.size() > 7;
}

QString numeroPeloTamanho(const TBolTitulo& t)
{
    return Z(NN(t), numeroLongo(t) ? 12 : 7);
}

} // namespace

QString TBolBanco033::GetNomeBanco()
{
    return QStringLiteral("Santander");
}

QString TBolBanco033::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(numeroPeloTamanho(ATitulo), 9, false);
}

QString TBolBanco033::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    // A code of more than seven characters is printed whole but carries its last seven here.
    conferirPreenchido(Ced(ATitulo));
    const QString inicio = u'9' + Z(ATitulo.Cedente.CodigoCedente, 7);
    const QString meio = numeroLongo(ATitulo) ? numeroPeloTamanho(ATitulo)
                                              : QStringLiteral("00000") + numeroPeloTamanho(ATitulo);
    return inicio + meio + CalcularDigitoNossoNumero(ATitulo) + u'0' + Z(Cart(ATitulo), 3);
}

void TBolBanco033::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const QString& cedente = ATitulo.Cedente.CodigoCedente;
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'/' + Z(Ced(ATitulo), cedente.size() > 7 ? 9 : 7);
    ANossoNumero = numeroPeloTamanho(ATitulo) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
