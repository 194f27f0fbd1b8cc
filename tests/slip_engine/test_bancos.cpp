#include "BolCobranca.h"
#include "bol_registro_bancos.h"
#include "digitos_independentes.h"
#include "slip_clock.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

using namespace slip;

namespace {

struct Dados
{
    const char* NossoNumero = "";
    const char* Carteira = "";
    const char* CodigoAgencia = "";
    const char* DigitoAgencia = "";
    const char* NumeroConta = "";
    const char* DigitoConta = "";
    const char* CodigoCedente = "";
    const char* DigitoCodigoCedente = "";
    const char* CodigoConvenio = "";
    const char* PostoAgencia = "";
    const char* BancoCorrespondente = "";
    const char* CodigoAgenciaCorrespondente = "";
    const char* CodigoEmpresaBanco = "";
    const char* TipoConta = "";
    const char* UsoBanco = "";
    const char* TipoContrato = "";
    const char* NumeroContrato = "";
    const char* DigitoContrato = "";
    const char* Parcela = "";
    const char* DataJuliana = "";
    int ImprimirDigitoBoleto = 0;
    int NossoNumeroRegraPadrao = 0;
    bool Cedente7posicoes = false;
    int CobrancaRegistrada = 1;
    TEspecieDocumento EspecieDocumento = TEspecieDocumento::edRecibo;
};

// What FormatarBoleto prints; nullptr where the bank keeps the caller's text.
struct Impressao
{
    const char* AgenciaCodigoCedente;
    const char* NossoNumero;
    const char* Carteira;
    const char* EspecieDocumento;
    const char* UsoBanco;
};

struct CasoBanco
{
    const char* nome;
    const char* banco;
    Dados dados;
    const char* digito;
    const char* campoLivre;
    const char* codigoBarras;
    const char* linhaDigitavel;
    Impressao impressao;
};

// Every slip falls due on 10/03/2025 (factor 1016) for 1.234,56.
const CasoBanco casos[] = {
    {"banco001_convenio_de_seis",
     "001",
     {.NossoNumero = "12345",
      .Carteira = "18",
      .CodigoAgencia = "1234",
      .DigitoAgencia = "5",
      .CodigoCedente = "1234567",
      .DigitoCodigoCedente = "X",
      .CodigoConvenio = "123456",
      .UsoBanco = " 12 ",
      .ImprimirDigitoBoleto = 1},
     "5",
     "0000001234512340123456718",
     "00194101600001234560000001234512340123456718",
     "00190.00009 01234.512349 01234.567186 4 10160000123456",
     {"1234-5/01234567-X", "00000012345-5", "18", "DM", "12"}},
    {"banco001_convenio_de_sete",
     "001",
     {.NossoNumero = "12345670000000123",
      .Carteira = "17",
      .CodigoAgencia = "1234",
      .DigitoAgencia = "5",
      .CodigoCedente = "1234567",
      .DigitoCodigoCedente = "0",
      .CodigoConvenio = "1234567"},
     "0",
     "0000001234567000000012317",
     "00195101600001234560000001234567000000012317",
     "00190.00009 01234.567004 00000.123174 5 10160000123456",
     {"1234-5/01234567-0", "12345670000000123", "17", "DM", ""}},
    {"banco004",
     "004",
     {.NossoNumero = "1234567",
      .Carteira = "21",
      .CodigoAgencia = "0012",
      .DigitoAgencia = "3",
      .NumeroConta = "1234567",
      .DigitoConta = "8",
      .CodigoCedente = "7654321",
      .DigitoCodigoCedente = "1"},
     "9",
     "0012123456781234567921000",
     "00496101600001234560012123456781234567921000",
     "00490.01217 23456.781238 45679.210000 6 10160000123456",
     {"0012-3/7654321-1", "1234567-9", "21", "DM", ""}},
    {"banco021",
     "021",
     {.NossoNumero = "12345678",
      .Carteira = "11",
      .CodigoAgencia = "0123",
      .NumeroConta = "1234567890",
      .DigitoConta = "1",
      .CodigoCedente = "12345678901",
      .DigitoCodigoCedente = "2"},
     "90",
     "1234567812345678901402131",
     "02194101600001234561234567812345678901402131",
     "02191.23452 67812.345675 89014.021318 4 10160000123456",
     {"0123/12345678901-2", "12345678-90", "11", "DM", ""}},
    {"banco021_primeiro_controle_elevado",
     "021",
     {.NossoNumero = "10",
      .Carteira = "11",
      .CodigoAgencia = "0123",
      .NumeroConta = "1234567890",
      .DigitoConta = "1",
      .CodigoCedente = "12345678901",
      .DigitoCodigoCedente = "2"},
     "82",
     "0000001012345678901402168",
     "02197101600001234560000001012345678901402168",
     "02190.00007 01012.345672 89014.021680 7 10160000123456",
     {"0123/12345678901-2", "00000010-82", "11", "DM", ""}},
    {"banco033_nosso_numero_curto",
     "033",
     {.NossoNumero = "1234567", .Carteira = "101", .CodigoAgencia = "3456", .CodigoCedente = "1234567"},
     "9",
     "9123456700000123456790101",
     "03391101600001234569123456700000123456790101",
     "03399.12347 56700.000120 34567.901011 1 10160000123456",
     {"3456/1234567", "1234567-9", "101", "DM", ""}},
    {"banco033_nosso_numero_longo_de_valor_pequeno",
     "033",
     {.NossoNumero = "00000123", .Carteira = "101", .CodigoAgencia = "3456", .CodigoCedente = "123456789"},
     "6",
     "9345678900000000012360101",
     "03394101600001234569345678900000000012360101",
     "03399.34564 78900.000007 00123.601015 4 10160000123456",
     {"3456/123456789", "000000000123-6", "101", "DM", ""}},
    {"banco094",
     "094",
     {.NossoNumero = "1234567890",
      .Carteira = "1",
      .CodigoAgencia = "0001",
      .DigitoAgencia = "1",
      .CodigoCedente = "123456789012",
      .DigitoCodigoCedente = "3",
      .UsoBanco = "12"},
     "8",
     "1234567890121234567890013",
     "09499101600001234561234567890121234567890013",
     "09491.23459 67890.121238 45678.900130 9 10160000123456",
     {"0001-1/123456789012-3", "1234567890-8", "01", "DM", "0000012"}},
    {"banco104",
     "104",
     {.NossoNumero = "14000000000000123",
      .Carteira = "RG",
      .CodigoAgencia = "1234",
      .CodigoCedente = "123456",
      .DigitoCodigoCedente = "7",
      .EspecieDocumento = TEspecieDocumento::edDuplicataMercantil},
     "1",
     "1234567000100040000001231",
     "10498101600001234561234567000100040000001231",
     "10491.23456 67000.100049 00000.012310 8 10160000123456",
     {"1234/123456-7", "14000000000000123-1", "RG", "DM", ""}},
    {"banco104_cedente_de_sete_posicoes",
     "104",
     {.NossoNumero = "24000000000000456",
      .Carteira = "SR",
      .CodigoAgencia = "1234",
      .CodigoCedente = "1234567",
      .DigitoCodigoCedente = "7",
      .Cedente7posicoes = true,
      .EspecieDocumento = TEspecieDocumento::edFatura},
     "5",
     "1234567000200040000004560",
     "10491101600001234561234567000200040000004560",
     "10491.23456 67000.200047 00000.045609 1 10160000123456",
     {"1234/1234567-7", "24000000000000456-5", "SR", "FAT", ""}},
    {"banco212",
     "212",
     {.NossoNumero = "1234567890",
      .Carteira = "110",
      .CodigoAgencia = "0001",
      .DigitoAgencia = "9",
      .CodigoCedente = "12345678",
      .DigitoCodigoCedente = "9",
      .CodigoConvenio = "1234567",
      .UsoBanco = " X "},
     "9",
     "0001110123456712345678909",
     "21296101600001234560001110123456712345678909",
     "21290.00119 10123.456716 23456.789090 6 10160000123456",
     {"00001/123456789", "00019/110/1234567890-9", "110", "DM", "X"}},
    {"banco224",
     "224",
     {.NossoNumero = "987654",
      .Carteira = "110",
      .CodigoAgencia = "0001",
      .DigitoAgencia = "9",
      .CodigoCedente = "12345678",
      .DigitoCodigoCedente = "9",
      .CodigoConvenio = "7654321",
      .UsoBanco = " X "},
     "7",
     "0001110765432100009876547",
     "22493101600001234560001110765432100009876547",
     "22490.00114 10765.432108 00098.765472 3 10160000123456",
     {"0001/0123456789", "0001/110/0000987654-7", "110", "DM", " X "}},
    {"banco237_digito_P",
     "237",
     {.NossoNumero = "2",
      .Carteira = "9",
      .CodigoAgencia = "1234",
      .DigitoAgencia = "5",
      .NumeroConta = "1234567",
      .CodigoCedente = "7654321",
      .DigitoCodigoCedente = "0",
      .UsoBanco = "ABC"},
     "P",
     "1234090000000000212345670",
     "23792101600001234561234090000000000212345670",
     "23791.23405 90000.000001 02123.456705 2 10160000123456",
     {"1234-5/7654321-0", "09/00000000002-P", "09", "DM", "ABC"}},
    {"banco237_regra_padrao",
     "237",
     {.NossoNumero = "12345678901",
      .Carteira = "9",
      .CodigoAgencia = "1234",
      .DigitoAgencia = "5",
      .NumeroConta = "1234567",
      .CodigoCedente = "76543210",
      .DigitoCodigoCedente = "0",
      .UsoBanco = "8650",
      .NossoNumeroRegraPadrao = 1},
     "0",
     "1234091234567890112345670",
     "23795101600001234561234091234567890112345670",
     "23791.23405 91234.567898 01123.456707 5 10160000123456",
     {"1234-5/76543210-0", "009/1234/5678901-0", "009", "DM", "0008650"}},
    {"banco237_correspondente_422",
     "237",
     {.NossoNumero = "23456789",
      .Carteira = "9",
      .CodigoAgencia = "1234",
      .DigitoAgencia = "5",
      .NumeroConta = "1234567",
      .CodigoCedente = "7654321",
      .DigitoCodigoCedente = "0",
      .BancoCorrespondente = "422"},
     "0",
     "1234092523456789912345670",
     "23791101600001234561234092523456789912345670",
     "23791.23405 92523.456785 99123.456701 1 10160000123456",
     {"1234-5/7654321-0", "09/25234567899-0", "09", "DM", "CIP130"}},
    {"banco237_correspondente_320",
     "237",
     {.NossoNumero = "123456789",
      .Carteira = "9",
      .CodigoAgencia = "1234",
      .DigitoAgencia = "5",
      .NumeroConta = "1234567",
      .CodigoCedente = "7654321",
      .DigitoCodigoCedente = "0",
      .BancoCorrespondente = "320",
      .CodigoAgenciaCorrespondente = "45"},
     "0",
     "1234090012345678912345670",
     "23792101600001234561234090012345678912345670",
     "23791.23405 90012.345675 89123.456702 2 10160000123456",
     {"1234-5/7654321-0", "09/00123456789-0", "09", "DM", ""}},
    {"banco237_correspondente_229",
     "237",
     {.NossoNumero = "123456789",
      .Carteira = "9",
      .CodigoAgencia = "1234",
      .DigitoAgencia = "5",
      .NumeroConta = "1234567",
      .CodigoCedente = "7654321",
      .DigitoCodigoCedente = "0",
      .BancoCorrespondente = "229"},
     "5",
     "1234090012345678976543210",
     "23791101600001234561234090012345678976543210",
     "23791.23405 90012.345675 89765.432102 1 10160000123456",
     {"1234-5/7654321-0", "09/00123456789-5", "09", "DM", ""}},
    {"banco246",
     "246",
     {.NossoNumero = "55",
      .Carteira = "121",
      .CodigoAgencia = "0002",
      .DigitoAgencia = "8",
      .CodigoCedente = "87654321",
      .DigitoCodigoCedente = "1",
      .CodigoConvenio = "1112223"},
     "6",
     "0002121111222300000000556",
     "24691101600001234560002121111222300000000556",
     "24690.00216 21111.222309 00000.005561 1 10160000123456",
     {"00002/876543211", "00028/121/0000000055-6", "121", "DM", ""}},
    {"banco275",
     "275",
     {.NossoNumero = "1234567",
      .Carteira = "5",
      .CodigoAgencia = "1234",
      .NumeroConta = "1234567",
      .DigitoConta = "8"},
     "9",
     "1234123456780000001234567",
     "27599101600001234561234123456780000001234567",
     "27591.23413 23456.780008 00012.345674 9 10160000123456",
     {"1234/1234567-8", "000000001234567-9", "5", "", ""}},
    {"banco329",
     "329",
     {.NossoNumero = "12345678901",
      .Carteira = "1",
      .CodigoAgencia = "0001",
      .NumeroConta = "7654321",
      .CodigoCedente = "12345",
      .DigitoCodigoCedente = "6"},
     "1",
     "0001011234567890176543210",
     "32995101600001234560001011234567890176543210",
     "32990.00103 11234.567896 01765.432107 5 10160000123456",
     {"0001/0012345-6", "12345678901-1", "001", "DM", nullptr}},
    {"banco341",
     "341",
     {.NossoNumero = "12345678",
      .Carteira = "109",
      .CodigoAgencia = "0057",
      .NumeroConta = "12345",
      .CodigoCedente = "12345",
      .DigitoCodigoCedente = "7"},
     "0",
     "1091234567800057123457000",
     "34191101600001234561091234567800057123457000",
     "34191.09123 34567.800056 71234.570001 1 10160000123456",
     {"0057/12345-7", "109/12345678-0", "109", "DM", ""}},
    {"banco347",
     "347",
     {.NossoNumero = "1234567890123", .Carteira = "01", .CodigoAgencia = "1234", .CodigoCedente = "1234567"},
     "9",
     "1234123456751234567890123",
     "34791101600001234561234123456751234567890123",
     "34791.23410 23456.751231 45678.901237 1 10160000123456",
     {"1234.1234567.5", "1234567890123", "01", "05", ""}},
    {"banco356",
     "356",
     {.NossoNumero = "1234567", .Carteira = "20", .CodigoAgencia = "1234", .NumeroConta = "1234567"},
     "9",
     "1234123456790000001234567",
     "35692101600001234561234123456790000001234567",
     "35691.23411 23456.790007 00012.345674 2 10160000123456",
     {"1234/1234567-9", "1234567", "20", "DM", ""}},
    {"banco399_registrada",
     "399",
     {.NossoNumero = "1234567890",
      .Carteira = "CSB",
      .CodigoAgencia = "1234",
      .NumeroConta = "12345",
      .DigitoConta = "67"},
     "3",
     "1234567890312341234567001",
     "39997101600001234561234567890312341234567001",
     "39991.23452 67890.312340 12345.670017 7 10160000123456",
     {"1234/12345-67", "1234567890-3", nullptr, "", ""}},
    {"banco399_correspondente_637",
     "399",
     {.NossoNumero = "1234567890",
      .CodigoAgencia = "1234",
      .NumeroConta = "123456",
      .DigitoConta = "8",
      .BancoCorrespondente = "637"},
     "3",
     "1234567890312341234568001",
     "39992101600001234561234567890312341234568001",
     "39991.23452 67890.312340 12345.680016 2 10160000123456",
     {"1234/123456-8", "1234567890-3", nullptr, "", ""}},
    {"banco399_correspondente_637_sem_digito_de_conta",
     "399",
     {.NossoNumero = "1234567890",
      .CodigoAgencia = "1234",
      .NumeroConta = "12345",
      .BancoCorrespondente = "637"},
     "3",
     "1234567890312341234500001",
     "39991101600001234561234567890312341234500001",
     "39991.23452 67890.312340 12345.000017 1 10160000123456",
     {"1234/12345-00", "1234567890-3", nullptr, "", ""}},
    {"banco399_sem_registro",
     "399",
     {.NossoNumero = "1234567890123456",
      .CodigoCedente = "1234567",
      .DataJuliana = "0605",
      .CobrancaRegistrada = 0},
     "5",
     "1234567123456789012306052",
     "39994101600001234561234567123456789012306052",
     "39991.23452 67123.456781 90123.060528 4 10160000123456",
     {nullptr, nullptr, nullptr, "", nullptr}},
    {"banco409",
     "409",
     {.NossoNumero = "1234567890",
      .Carteira = "5",
      .CodigoAgencia = "1234",
      .DigitoAgencia = "5",
      .CodigoCedente = "123456",
      .DigitoCodigoCedente = "7"},
     "0",
     "0425031012345123456789007",
     "40994101600001234560425031012345123456789007",
     "40990.42501 31012.345125 34567.890073 4 10160000123456",
     {"1234-5/123456-7", "1/12345678900/7", "5  ", "DM", ""}},
    {"banco422",
     "422",
     {.NossoNumero = "12345678",
      .Carteira = "1",
      .CodigoAgencia = "12345",
      .NumeroConta = "12345678",
      .CodigoCedente = "123456",
      .DigitoCodigoCedente = "9"},
     "9",
     "7123451234567891234567892",
     "42292101600001234567123451234567891234567892",
     "42297.12346 51234.567892 12345.678929 2 10160000123456",
     {"12345/00123456-9", "12345678-9", "01", "DM", ""}},
    {"banco453",
     "453",
     {.NossoNumero = "1234567",
      .CodigoAgencia = "0123",
      .NumeroConta = "1234567",
      .DigitoConta = "9",
      .TipoConta = "01",
      .UsoBanco = "ABC",
      .TipoContrato = "12",
      .NumeroContrato = "1234567",
      .DigitoContrato = "8"},
     "9",
     "0123121234567812345679000",
     "45391101600001234560123121234567812345679000",
     "45390.12312 21234.567812 23456.790007 1 10160000123456",
     {"0123 01.1234567-9", "1234567-9", "CV", "DM", "0000000ABC"}},
    {"banco453_soma_terminada_em_zero",
     "453",
     {.NossoNumero = "1",
      .CodigoAgencia = "0123",
      .NumeroConta = "1234567",
      .DigitoConta = "9",
      .TipoConta = "01",
      .TipoContrato = "12",
      .NumeroContrato = "1234567",
      .DigitoContrato = "8"},
     "0",
     "0123121234567800000010000",
     "45396101600001234560123121234567800000010000",
     "45390.12312 21234.567804 00000.100008 6 10160000123456",
     {"0123 01.1234567-9", "0000001-0", "CV", "DM", "0000000000"}},
    {"banco457",
     "457",
     {.NossoNumero = "1234",
      .Carteira = "1",
      .CodigoAgencia = "0001",
      .DigitoAgencia = "2",
      .NumeroConta = "7654321",
      .CodigoCedente = "123",
      .DigitoCodigoCedente = "6",
      .UsoBanco = " u "},
     "7",
     "0001010000000123476543210",
     "45791101600001234560001010000000123476543210",
     "45790.00102 10000.000124 34765.432108 1 10160000123456",
     {"0001-2/0000123-6", "01/00000001234-7", "01", "DM", " u "}},
    {"banco479",
     "479",
     {.NossoNumero = "12345678", .Carteira = "cs", .CodigoAgencia = "01", .CodigoCedente = "123456789"},
     "9",
     "1234567890000001234567898",
     "47991101600001234561234567890000001234567898",
     "47991.23452 67890.000002 12345.678986 1 10160000123456",
     {"01/123456789", "      12345678-9", "CS ", "DM", ""}},
    {"banco604",
     "604",
     {.NossoNumero = "1234567890",
      .Carteira = "121",
      .CodigoAgencia = "0003",
      .DigitoAgencia = "7",
      .CodigoCedente = "12345678",
      .DigitoCodigoCedente = "9",
      .CodigoConvenio = "1234567"},
     "4",
     "0003121123456712345678904",
     "60499101600001234560003121123456712345678904",
     "60490.00315 21123.456713 23456.789041 9 10160000123456",
     {"00037/123456789", "00037/121/1234567890-4", "121", "DM", ""}},
    {"banco643",
     "643",
     {.NossoNumero = "1234567890",
      .Carteira = "121",
      .CodigoAgencia = "0004",
      .DigitoAgencia = "1",
      .CodigoCedente = "1234567",
      .CodigoConvenio = "1234567"},
     "3",
     "0004121123456712345678903",
     "64395101600001234560004121123456712345678903",
     "64390.00412 21123.456713 23456.789033 5 10160000123456",
     {"0004/1234567", "0004/121/12345678903", "121", "DM", ""}},
    {"banco653",
     "653",
     {.NossoNumero = "12345678",
      .Carteira = "1",
      .CodigoAgencia = "0001",
      .CodigoCedente = "123456789",
      .DigitoCodigoCedente = "0",
      .CodigoEmpresaBanco = "87654321"},
     "2",
     "3000012345678876543210000",
     "65391101600001234563000012345678876543210000",
     "65393.00001 12345.678879 65432.100009 1 10160000123456",
     {"0001/123456789-0", "12345678", "001", "DM", ""}},
    {"banco707",
     "707",
     {.NossoNumero = "1234567890",
      .Carteira = "121",
      .CodigoAgencia = "0005",
      .DigitoAgencia = "6",
      .CodigoCedente = "1234567",
      .DigitoCodigoCedente = "8",
      .CodigoConvenio = "1234567",
      .UsoBanco = "  "},
     "2",
     "0005121123456712345678902",
     "70791101600001234560005121123456712345678902",
     "70790.00514 21123.456713 23456.789025 1 10160000123456",
     {"0005-6/1234567-8", "00056/121/1234567890-2", "121", "DM", "  "}},
    {"banco745",
     "745",
     {.NossoNumero = "1234567890",
      .Carteira = "112",
      .CodigoAgencia = "0001",
      .CodigoConvenio = " 123456789 ",
      .EspecieDocumento = TEspecieDocumento::edDuplicataMercantialIndicacao},
     "0",
     "3112123456789012345678900",
     "74594101600001234563112123456789012345678900",
     "74593.11218 23456.789017 23456.789009 4 10160000123456",
     {"0001/123456789", "1234567890-0", nullptr, "DMI", ""}},
    {"banco748",
     "748",
     {.NossoNumero = "25123456",
      .Carteira = "1",
      .CodigoAgencia = "1234",
      .CodigoCedente = "12345",
      .PostoAgencia = "56",
      .UsoBanco = "x"},
     "0",
     "1125123456012345612345103",
     "74891101600001234561125123456012345612345103",
     "74891.12511 23456.012345 56123.451033 1 10160000123456",
     {"1234.56.12345", "25/123456-0", "001", "DM", "000000X"}},
    {"banco748_sem_cedente_e_sem_registro",
     "748",
     {.NossoNumero = "25123456",
      .Carteira = "1",
      .CodigoAgencia = "1234",
      .NumeroConta = "98765",
      .CodigoCedente = "0",
      .PostoAgencia = "56",
      .CobrancaRegistrada = 0},
     "0",
     "3125123456012345698765100",
     "74897101600001234563125123456012345698765100",
     "74893.12517 23456.012345 56987.651009 7 10160000123456",
     {"1234.56.00000", "25/123456-0", "001", "DM", nullptr}},
    {"banco756",
     "756",
     {.NossoNumero = "1234567",
      .Carteira = "1",
      .CodigoAgencia = "4321",
      .CodigoCedente = "0012345",
      .DigitoCodigoCedente = "6",
      .Parcela = "1",
      .ImprimirDigitoBoleto = 1},
     "0",
     "1432101012345612345670100",
     "75696101600001234561432101012345612345670100",
     "75691.43212 01012.345615 23456.701004 6 10160000123456",
     {"4321/0123456", "1234567-0", "1", "DM", ""}},
};

void PrintTo(const CasoBanco& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

void preencher(TBolTitulo& t, const CasoBanco& caso)
{
    const Dados& d = caso.dados;
    TBolContaBancaria& c = t.Cedente.ContaBancaria;
    c.Banco.setCodigo(QString::fromLatin1(caso.banco));
    t.NossoNumero = QString::fromUtf8(d.NossoNumero);
    t.Carteira = QString::fromUtf8(d.Carteira);
    c.CodigoAgencia = QString::fromUtf8(d.CodigoAgencia);
    c.DigitoAgencia = QString::fromUtf8(d.DigitoAgencia);
    c.NumeroConta = QString::fromUtf8(d.NumeroConta);
    c.DigitoConta = QString::fromUtf8(d.DigitoConta);
    t.Cedente.CodigoCedente = QString::fromUtf8(d.CodigoCedente);
    t.Cedente.DigitoCodigoCedente = QString::fromUtf8(d.DigitoCodigoCedente);
    t.Cedente.CodigoConvenio = QString::fromUtf8(d.CodigoConvenio);
    c.PostoAgencia = QString::fromUtf8(d.PostoAgencia);
    c.BancoCorrespondente = QString::fromUtf8(d.BancoCorrespondente);
    c.CodigoAgenciaCorrespondente = QString::fromUtf8(d.CodigoAgenciaCorrespondente);
    t.Cedente.CodigoEmpresaBanco = QString::fromUtf8(d.CodigoEmpresaBanco);
    c.TipoConta = QString::fromUtf8(d.TipoConta);
    c.UsoBanco = QString::fromUtf8(d.UsoBanco);
    c.TipoContrato = QString::fromUtf8(d.TipoContrato);
    c.NumeroContrato = QString::fromUtf8(d.NumeroContrato);
    c.DigitoContrato = QString::fromUtf8(d.DigitoContrato);
    t.Parcela = QString::fromUtf8(d.Parcela);
    t.DataJuliana = QString::fromUtf8(d.DataJuliana);
    c.ImprimirDigitoBoleto = d.ImprimirDigitoBoleto;
    c.NossoNumeroRegraPadrao = d.NossoNumeroRegraPadrao;
    t.Cedente.Cedente7posicoes = d.Cedente7posicoes;
    t.CobrancaRegistrada = d.CobrancaRegistrada;
    t.EspecieDocumento = d.EspecieDocumento;
    t.DataVencimento = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
    t.ValorDocumento = Currency::fromCents(123456);
}

class RegrasDoBanco : public ::testing::TestWithParam<CasoBanco>
{
protected:
    // Bank 237 carrying slips of bank 422 numbers them by the current year.
    ScopedDataAtual ano2025{QDate(2025, 6, 15)};
};

TEST_P(RegrasDoBanco, DigitoCampoLivreCodigoDeBarrasELinhaDigitavel)
{
    const CasoBanco& caso = GetParam();
    TBolTitulo titulo;
    preencher(titulo, caso);

    EXPECT_EQ(titulo.CalcularDigitoNossoNumero(), QString::fromLatin1(caso.digito));

    const BankClass* classe = BankRegistry::findByCode(QString::fromLatin1(caso.banco));
    ASSERT_NE(classe, nullptr);
    const QString campoLivre = classe->GetCampoLivreCodigoBarra(titulo);
    EXPECT_EQ(campoLivre, QString::fromLatin1(caso.campoLivre));
    EXPECT_EQ(campoLivre.size(), 25);

    const TBolCobCodBar codigoBarra = titulo.CodigoBarra();
    EXPECT_EQ(codigoBarra.Codigo, QString::fromLatin1(caso.codigoBarras));
    EXPECT_EQ(codigoBarra.LinhaDigitavel(), QString::fromLatin1(caso.linhaDigitavel));

    // The layout of the code and of the line, checked with digits computed apart from the engine.
    const std::string codigo = codigoBarra.Codigo.toStdString();
    ASSERT_EQ(codigo.size(), 44u);
    EXPECT_EQ(codigo.substr(0, 3), caso.banco);
    EXPECT_EQ(codigo[3], '9');
    EXPECT_EQ(codigo.substr(5, 4), "1016");
    EXPECT_EQ(codigo.substr(9, 10), "0000123456");
    EXPECT_EQ(codigo.substr(19), caso.campoLivre);
    EXPECT_EQ(codigo[4], teste::digitoGeral(codigo.substr(0, 4) + codigo.substr(5)));
    const std::string campo1 = codigo.substr(0, 4) + codigo.substr(19, 5);
    const std::string campo2 = codigo.substr(24, 10);
    const std::string campo3 = codigo.substr(34, 10);
    const std::string linha = campo1.substr(0, 5) + "." + campo1.substr(5) + teste::mod10(campo1) + " " +
                              campo2.substr(0, 5) + "." + campo2.substr(5) + teste::mod10(campo2) + " " +
                              campo3.substr(0, 5) + "." + campo3.substr(5) + teste::mod10(campo3) + " " +
                              codigo[4] + " " + codigo.substr(5, 14);
    EXPECT_EQ(codigoBarra.LinhaDigitavel().toStdString(), linha);
}

TEST_P(RegrasDoBanco, FormatarBoleto)
{
    const CasoBanco& caso = GetParam();
    TBolTitulo titulo;
    preencher(titulo, caso);
    const QString inicial = QStringLiteral("inicial");
    QString agencia = inicial, nossoNumero = inicial, carteira = inicial, especie = inicial, uso = inicial;

    BankRegistry::findByCode(QString::fromLatin1(caso.banco))
        ->FormatarBoleto(titulo, agencia, nossoNumero, carteira, especie, uso);

    const auto esperado = [&](const char* texto) { return texto ? QString::fromUtf8(texto) : inicial; };
    EXPECT_EQ(agencia, esperado(caso.impressao.AgenciaCodigoCedente));
    EXPECT_EQ(nossoNumero, esperado(caso.impressao.NossoNumero));
    EXPECT_EQ(carteira, esperado(caso.impressao.Carteira));
    EXPECT_EQ(especie, esperado(caso.impressao.EspecieDocumento));
    EXPECT_EQ(uso, esperado(caso.impressao.UsoBanco));
}

INSTANTIATE_TEST_SUITE_P(Bancos, RegrasDoBanco, ::testing::ValuesIn(casos),
                         [](const ::testing::TestParamInfo<CasoBanco>& info) {
                             return std::string(info.param.nome);
                         });

TEST(RegrasDoBanco, NossoNumeroVazioValeZerosEmTodosOsBancos)
{
    for (const CasoBanco& caso : casos) {
        TBolTitulo titulo;
        preencher(titulo, caso);
        titulo.NossoNumero.clear();
        const QString codigo = titulo.CodigoBarra().Codigo;
        EXPECT_EQ(codigo.size(), 44) << caso.nome;
        EXPECT_TRUE(std::all_of(codigo.cbegin(), codigo.cend(), [](QChar c) { return c.isDigit(); }))
            << caso.nome;
    }
}

TEST(RegrasDoBanco, TodosOsVinteEOitoBancosTemNome)
{
    const std::pair<const char*, const char*> nomes[] = {
        {"001", "Banco do Brasil SA"},
        {"004", "BANCO DO NORDESTE"},
        {"021", "BANESTES"},
        {"033", "Santander"},
        {"094", "Banco FINAXIS"},
        {"104", "Caixa Econ. Federal"},
        {"212", " Banco Original S/A"},
        {"224", "BANCO FIBRA"},
        {"237", "BRADESCO S.A."},
        {"246", "ABC do Brasil"},
        {"275", "Banco Real S.A."},
        {"329", "QI SCD"},
        {"341", "Banco Itaú S.A."},
        {"347", "SUDAMERIS"},
        {"356", "Banco Real ABN AMRO"},
        {"399", "HSBC"},
        {"409", "UNIBANCO"},
        {"422", "Banco Safra"},
        {"453", "BANCO RURAL"},
        {"457", "UY3"},
        {"479", "Bank Boston"},
        {"604", "BANCO INDUSTRIAL DO BRASIL"},
        {"643", "Banco Pine S/A"},
        {"653", "Banco Indusval S. A. - Voiter"},
        {"707", "DAYCOVAL"},
        {"745", "CITIBANK"},
        {"748", "SICREDI"},
        {"756", "SICOOB"},
    };
    for (const auto& [codigo, nome] : nomes) {
        TBolBanco banco;
        banco.setCodigo(QString::fromLatin1(codigo));
        EXPECT_EQ(banco.Nome(), QString::fromUtf8(nome)) << codigo;
    }
}

} // namespace
