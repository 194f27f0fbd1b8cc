#include "BolCob653.h"

#include "bol_campos.h"
#include "cnab400_341_653.h"

namespace slip {

using namespace campos;

QString TBolBanco653::GetNomeBanco()
{
    return QStringLiteral("Banco Indusval S. A. - Voiter");
}

QString TBolBanco653::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo10(Z(NN(ATitulo), 8));
}

QString TBolBanco653::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return QStringLiteral("30000") + Z(NN(ATitulo), 8) + Z(exigido(EmpresaBanco(ATitulo.Cedente)), 8) +
           QStringLiteral("0000");
}

void TBolBanco653::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente =
        Z(Ag(c), 4) + u'/' + Z(Ced(ATitulo), 9) + u'-' + ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero = Z(NN(ATitulo), 8);
    ACarteira = Z(Cart(ATitulo), 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

bool TBolBanco653::GerarRemessa(TBolCobranca& ACobranca, QStringList& Remessa)
{
    return cnab::gerarRemessa341e653(ACobranca, Remessa, QStringLiteral("653"), GetNomeBanco());
}

bool TBolBanco653::LerRetorno(TBolCobranca& ACobranca, const QStringList& Retorno)
{
    return cnab::lerRetorno341e653(ACobranca, Retorno, QStringLiteral("653"), GetNomeBanco());
}

} // namespace slip
