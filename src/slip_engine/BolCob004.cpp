#include "BolCob004.h"

#include "bol_campos.h"

namespace slip {

using namespace campos;

QString TBolBanco004::GetNomeBanco()
{
    return QStringLiteral("BANCO DO NORDESTE");
}

QString TBolBanco004::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(Z(NN(ATitulo), 7), 9, false);
}

QString TBolBanco004::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolContaBancaria& c = conta(ATitulo);
    return Z(Ag(c), 4) + Z(Cta(c), 7) + Z(exigido(DCta(c)), 1) + Z(NN(ATitulo), 7) +
           Z(CalcularDigitoNossoNumero(ATitulo), 1) + Z(Cart(ATitulo), 2) + QStringLiteral("000");
}

void TBolBanco004::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'-' + c.DigitoAgencia + u'/' + Z(Ced(ATitulo), 7) + u'-' +
                            ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(NN(ATitulo), 7) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 2);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

} // namespace slip
