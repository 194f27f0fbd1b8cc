#include "BolCob347.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

namespace {

QString digitoAutoConferencia(const TBolTitulo& t)
{
    return Modulo10(Z(NN(t), 13) + Z(Ag(t), 4) + Z(Ced(t), 7));
}

QString codigoEspecie(TEspecieDocumento e)
{
    using enum TEspecieDocumento;
    switch (e) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao:
        return QStringLiteral("01");
    case edDuplicataServico:
    case edDuplicataServicoIndicacao:
        return QStringLiteral("08");
    case edNotaSeguro:
        return QStringLiteral("03");
    case edRecibo:
        return QStringLiteral("05");
    default:
        return QString();
    }
}

} // namespace

QString TBolBanco347::GetNomeBanco()
{
    return QStringLiteral("SUDAMERIS");
}

QString TBolBanco347::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(Z(Cart(ATitulo), 2) + Z(ATitulo.NossoNumero, 6), 9, false);
}

QString TBolBanco347::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return Z(Ag(ATitulo), 4) + Z(Ced(ATitulo), 7) + digitoAutoConferencia(ATitulo) + Z(NN(ATitulo), 13);
}

void TBolBanco347::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'.' + Z(Ced(ATitulo), 7) + u'.' + digitoAutoConferencia(ATitulo);
    ANossoNumero = Z(NN(ATitulo), 13);
    ACarteira = L(Cart(ATitulo), 2);
    AEspecieDocumento = codigoEspecie(ATitulo.EspecieDocumento);
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
